// Helpers shared by the tests: event pumping, errors, fixture files, file writes, a file size cap.
#include "TestSupport.h"

#include "base/Exception.h"
#include "vcl/ScriptedUi.h"

#include <QCoreApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>

namespace testsupport {

void InstallDefaults()
{
    // No test may ever open a real modal box: a responder answers them all.
    static vcl::ScriptedUi *fallback = new vcl::ScriptedUi();
    (void)fallback;
}

bool PumpUntil(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 10000)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    return true;
}

QString ErrorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const vcl::Exception &e) {
        return e.Message();
    }
    return QString();
}

QString Fixture(const QString &name)
{
    return QStringLiteral(KS_FIXTURES_DIR) + QLatin1Char('/') + name;
}

QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteFileBytes(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(data), data.size()) << path.toStdString();
}

graphics::Bitmap Solid(int width, int height, uint8_t b, uint8_t g, uint8_t r)
{
    graphics::Bitmap bmp(width, height);
    bmp.Fill(b, g, r);
    return bmp;
}

QString WriteFileIn(const QTemporaryDir &dir, const QString &name, const QByteArray &data)
{
    const QString path = dir.filePath(name);
    WriteFileBytes(path, data);
    return path;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    if (getrlimit(RLIMIT_FSIZE, &saved_) != 0)
        return;
    rlimit small = saved_;
    small.rlim_cur = std::min(bytes, saved_.rlim_max);
    // Without this a write past the limit would end the process instead of failing.
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    active_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    if (active_)
        setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
}

} // namespace testsupport
