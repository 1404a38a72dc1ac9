#include "TestSupport.h"

#include "vcl/Exception.h"
#include "vcl/ScriptedUi.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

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

} // namespace testsupport
