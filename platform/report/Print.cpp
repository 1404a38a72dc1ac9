#include "report/Print.h"

#include "report/Render.h"
#include "vcl/Exception.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>

namespace report {

QPrinterInfo TargetPrinter()
{
    QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (!printer.isNull())
        return printer;
    const QList<QPrinterInfo> all = QPrinterInfo::availablePrinters();
    return all.isEmpty() ? QPrinterInfo() : all.first();
}

bool PrinterAvailable() { return !TargetPrinter().isNull(); }

void SetUpPrinter(const Page &page, QPrinter &printer)
{
    printer.setDocName(page.title);
    printer.setCopyCount(1);
    printer.setFullPage(true);
    const QSizeF paper = page.paperMm;
    if (qAbs(paper.width() - 210.0) < 0.01 && qAbs(paper.height() - 297.0) < 0.01)
        printer.setPageSize(QPageSize(QPageSize::A4));
    else
        printer.setPageSize(QPageSize(paper, QPageSize::Millimeter));
    printer.setPageOrientation(QPageLayout::Portrait);
}

void PrintOn(const Page &page, QPrinter &printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        throw vcl::Exception(QStringLiteral("无法在打印机上打印：") + printer.printerName());
    Paint(page, painter, printer.resolution() / kDesignDpi);
    if (!painter.end())
        throw vcl::Exception(QStringLiteral("无法在打印机上打印：") + printer.printerName());
}

void DirectPrint(const Page &page, QWidget *parent)
{
    const QPrinterInfo target = TargetPrinter();
    if (target.isNull())
        throw vcl::Exception(QStringLiteral("没有可用的打印机"));

    QPrinter printer(target, QPrinter::HighResolution);
    SetUpPrinter(page, printer);

    QProgressDialog progress(QStringLiteral("Printing progress"), QStringLiteral("Cancel"), 0, 1, parent);
    progress.setWindowTitle(QStringLiteral("Printing progress"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.show();
    QCoreApplication::processEvents();

    QPainter painter;
    if (!painter.begin(&printer))
        throw vcl::Exception(QStringLiteral("无法在打印机上打印：") + target.printerName());
    Paint(page, painter, printer.resolution() / kDesignDpi);
    QCoreApplication::processEvents();
    if (progress.wasCanceled()) {
        printer.abort();
        painter.end();
        return;
    }
    if (!painter.end())
        throw vcl::Exception(QStringLiteral("无法在打印机上打印：") + target.printerName());
    progress.setValue(1);
}

void ShowPreview(const Page &page, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    const QPrinterInfo target = TargetPrinter();
    if (!target.isNull())
        printer.setPrinterName(target.printerName());
    SetUpPrinter(page, printer);

    QString failure;
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(QStringLiteral("Print Preview"));
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter *target) {
        try {
            PrintOn(page, *target);
        } catch (const vcl::Exception &e) {
            if (failure.isEmpty())
                failure = e.Message();
        }
    });
    preview.exec();
    if (!failure.isEmpty())
        throw vcl::Exception(failure);
}

} // namespace report
