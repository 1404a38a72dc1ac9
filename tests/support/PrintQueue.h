// The tests' CUPS queue and the checks of the PDF files it writes.
#pragma once

// The CUPS queue that scripts/test.sh sets up for a test run (a private cupsd whose default
// printer is a cups-pdf queue), and the checks of the PDF files that queue writes.

#include "PdfTools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>

namespace testsupport {

struct PrintQueue {
    QString name;          // the queue: the CUPS server's default printer
    QString folder;        // where cups-pdf writes each job as one PDF file
    bool required = false; // in CI a missing queue fails the test instead of skipping it

    static PrintQueue FromEnvironment()
    {
        PrintQueue queue;
        queue.name = qEnvironmentVariable("KS_CUPS_QUEUE");
        queue.folder = qEnvironmentVariable("KS_CUPS_PDF_DIR");
        queue.required = qEnvironmentVariableIntValue("KS_CUPS_REQUIRED") != 0;
        return queue;
    }

    // "" when the queue can be printed to, else why not.
    QString Unusable() const
    {
        if (name.isEmpty())
            return QStringLiteral("没有 CUPS 打印队列（未设置 KS_CUPS_QUEUE）：scripts/test.sh 会启动 cupsd 并建立"
                                  "一个 cups-pdf 队列");
        if (!QFileInfo(folder).isDir())
            return QStringLiteral("cups-pdf 的输出文件夹不存在：") + folder;
        const QString standard = QPrinterInfo::defaultPrinterName();
        if (standard != name)
            return QStringLiteral("默认打印机是“%1”，不是测试队列“%2”（CUPS_SERVER=%3）")
                .arg(standard, name, qEnvironmentVariable("CUPS_SERVER"));
        return QString();
    }

    // The PDF files in the folder, in the order of their job numbers.
    QStringList Pdfs() const
    {
        static const QRegularExpression job(QStringLiteral("job_(\\d+)"));
        QStringList files = QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files);
        const auto number = [](const QString &file) {
            const auto m = job.match(file);
            return m.hasMatch() ? m.captured(1).toLongLong() : -1;
        };
        std::sort(files.begin(), files.end(),
                  [&](const QString &a, const QString &b) { return number(a) < number(b); });
        for (QString &file : files)
            file = QDir(folder).filePath(file);
        return files;
    }

    // The files that appear besides `before`, once `count` of them are complete (pdfinfo reads
    // them and their size holds still), in job order; fewer when `seconds` pass first.
    QStringList WaitForNewPdfs(const QStringList &before, int count, int seconds = 180) const
    {
        QElapsedTimer clock;
        clock.start();
        QHash<QString, qint64> sizes;
        for (;;) {
            QStringList done;
            for (const QString &file : Pdfs()) {
                if (before.contains(file))
                    continue;
                const qint64 size = QFileInfo(file).size();
                if (size > 0 && sizes.value(file, -1) == size && !PdfInfoField(file, QStringLiteral("Pages")).isEmpty())
                    done << file;
                sizes[file] = size;
            }
            if (done.size() >= count || clock.elapsed() > seconds * 1000)
                return done;
            QThread::msleep(250);
        }
    }
};

// Fails (in CI) or skips the test when the queue cannot be used, with the reason.
#define KS_REQUIRE_PRINT_QUEUE(queue)                                                                                  \
    do {                                                                                                               \
        const QString unusable = (queue).Unusable();                                                                   \
        if (!unusable.isEmpty()) {                                                                                     \
            if ((queue).required)                                                                                      \
                FAIL() << unusable.toStdString();                                                                      \
            else                                                                                                       \
                GTEST_SKIP() << unusable.toStdString();                                                                \
        }                                                                                                              \
    } while (0)

// One page of a PDF file as an image at `dpi`; null when it cannot be rendered.
inline QImage RenderPdfPage(const QString &pdf, int page, int dpi)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-q"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                                         QString::number(page), QStringLiteral("-l"), QString::number(page),
                                         QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// How many squares of `block` x `block` pixels (3.4 mm at 60 dpi) differ between two page images
// by more than `tolerance` in the mean of a colour channel. Printing may draw the edges of a
// glyph a little differently; a changed value, line or photo changes whole squares. -1 when
// the images differ in size or one is missing.
inline int DifferingSquares(const QImage &a, const QImage &b, int block = 8, int tolerance = 32)
{
    if (a.isNull() || a.size() != b.size())
        return -1;
    int differing = 0;
    for (int top = 0; top + block <= a.height(); top += block)
        for (int left = 0; left + block <= a.width(); left += block) {
            long sum[2][3] = {};
            for (int y = top; y < top + block; ++y) {
                const auto *p = reinterpret_cast<const QRgb *>(a.constScanLine(y)) + left;
                const auto *q = reinterpret_cast<const QRgb *>(b.constScanLine(y)) + left;
                for (int x = 0; x < block; ++x) {
                    sum[0][0] += qRed(p[x]), sum[0][1] += qGreen(p[x]), sum[0][2] += qBlue(p[x]);
                    sum[1][0] += qRed(q[x]), sum[1][1] += qGreen(q[x]), sum[1][2] += qBlue(q[x]);
                }
            }
            bool differs = false;
            for (int k = 0; k < 3; ++k)
                differs |= std::abs(sum[0][k] - sum[1][k]) > long(tolerance) * block * block;
            differing += differs;
        }
    return differing;
}

} // namespace testsupport
