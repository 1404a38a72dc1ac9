// Printing a page: printer choice, direct print runs with their progress window, the preview.
#include "report/Print.h"

#include "base/Exception.h"
#include "report/Render.h"
#include "vcl/Printers.h"

#include <QAction>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressDialog>

#include <algorithm>

namespace report {

void SetUpPrinter(const Page &page, QPrinter &printer)
{
    printer.setDocName(page.title);
    printer.setCopyCount(1);
    // Full page puts the painter's origin at the paper's corner rather than the printable area's,
    // which is where Paint expects it.
    printer.setFullPage(true);
    const QSizeF paper = page.paperMm;
    // A paper within 0.01 mm of 210×297 gets the named A4 size; any other gets a custom size in
    // millimetres.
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
    // Device pixels per design pixel: a 1200 dpi printer draws each design pixel as 12.5 device
    // pixels.
    Paint(page, painter, printer.resolution() / kDesignDpi);
    if (!painter.end())
        throw vcl::Exception(QStringLiteral("无法在打印机上打印：") + printer.printerName());
}

std::unique_ptr<QPrinter> OpenDirectPrinter(const Page &page, QWidget *parent)
{
    vcl::PrinterDialogs &printers = vcl::Printers();
    const QStringList names = printers.PrinterNames();
    if (names.isEmpty())
        throw vcl::Exception(QStringLiteral("没有可用的打印机"));
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const QString standard = printers.DefaultPrinterName();
    // The default printer when it is installed, otherwise the first installed one; this name is
    // what the dialog below starts from.
    printer->setPrinterName(names.contains(standard) ? standard : names.first());
    SetUpPrinter(page, *printer);
    if (names.contains(standard))
        return printer;
    // Printers, but none is the default: the operator says which one, once for the run.
    if (!printers.ChoosePrinter(*printer, parent))
        return nullptr;
    // The dialog may change paper or orientation, so SetUpPrinter runs again to restore the
    // page's; it also resets copies to 1, so the count the operator chose is kept and put back.
    const int copies = printer->copyCount();
    SetUpPrinter(page, *printer);
    printer->setCopyCount(copies);
    return printer;
}

DirectPrintRun::DirectPrintRun(int jobs, QWidget *parent)
    : parent_(parent),
      progress_(std::make_unique<QProgressDialog>(QStringLiteral("Printing progress"), QStringLiteral("Cancel"), 0,
                                                  qMax(jobs, 1), parent))
{
    progress_->setWindowTitle(QStringLiteral("Printing progress"));
    progress_->setWindowModality(Qt::ApplicationModal);
    // Shown at once, and left open and full after the last job rather than closed or reset; it
    // goes only when the run is destroyed.
    progress_->setMinimumDuration(0);
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setValue(0);
    // Wide enough that the window manager shows the caption whole beside its buttons.
    progress_->setMinimumWidth(std::max(progress_->sizeHint().width(),
                                        QFontMetrics(progress_->font()).horizontalAdvance(progress_->windowTitle()) + 200));
    progress_->show();
    // Lets the window appear before the first job blocks the event loop.
    QCoreApplication::processEvents();
}

DirectPrintRun::~DirectPrintRun() = default;

bool DirectPrintRun::Cancelled()
{
    // Delivers a Cancel click still waiting in the queue; once cancelled, the run stays cancelled.
    QCoreApplication::processEvents();
    if (progress_->wasCanceled())
        cancelled_ = true;
    return cancelled_;
}

void DirectPrintRun::Print(const Page &page)
{
    // A cancelled run ignores every later page; this check does not process events, so a click is
    // seen here only after Cancelled or painting has delivered it.
    if (cancelled_ || progress_->wasCanceled()) {
        cancelled_ = true;
        return;
    }
    // The printer is opened at the first job only, so the printer dialog appears at most once per
    // run; nullptr means the operator cancelled it, which ends the run.
    if (!printer_) {
        printer_ = OpenDirectPrinter(page, parent_);
        if (!printer_) {
            cancelled_ = true;
            return;
        }
    }
    // Each job is named after its own page, as a run prints pages with different titles.
    printer_->setDocName(page.title);
    PrintOn(page, *printer_);
    ++printed_;
    // Clamped so more pages than the run announced leave the bar full.
    progress_->setValue(qMin(printed_, progress_->maximum()));
}

void DirectPrint(const Page &page, QWidget *parent)
{
    // The progress window lives for this call only; an exception from PrintOn passes through.
    DirectPrintRun run(1, parent);
    run.Print(page);
}

void ShowPreview(const Page &page, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    vcl::PrinterDialogs &printers = vcl::Printers();
    const QStringList names = printers.PrinterNames();
    const QString standard = printers.DefaultPrinterName();
    // With no printer installed the printer name is left unset and the preview still opens.
    if (names.contains(standard))
        printer.setPrinterName(standard);
    else if (!names.isEmpty())
        printer.setPrinterName(names.first());
    SetUpPrinter(page, printer);

    // Errors are collected here and thrown after exec returns, so no exception leaves the signal
    // handler.
    QString failure;
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(QStringLiteral("Print Preview"));
    // Readable at once: the whole screen, the page as wide as the window.
    if (auto *fitWidth = preview.findChild<QAction *>(QStringLiteral("fitWidthAction")))
        fitWidth->trigger();
    else if (auto *view = preview.findChild<QPrintPreviewWidget *>())
        view->setZoomMode(QPrintPreviewWidget::FitToWidth);
    preview.setWindowState(preview.windowState() | Qt::WindowMaximized);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter *target) {
        try {
            PrintOn(page, *target);
        } catch (const vcl::Exception &e) {
            // The handler runs at each paint request, and only the first failure is kept.
            if (failure.isEmpty())
                failure = e.Message();
        }
    });
    preview.exec();
    if (!failure.isEmpty())
        throw vcl::Exception(failure);
}

} // namespace report
