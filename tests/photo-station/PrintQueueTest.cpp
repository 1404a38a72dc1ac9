// The missing-photo list printed through a real CUPS queue, checked against the program's own
// rendering of the same list.
#include "KameritFixture.h"
#include "PrintQueue.h"

#include "MainWindow.h"
#include "MissingPhotoList.h"

#include "vcl/Printers.h"

#include <QPageLayout>
#include <QPrinter>

namespace {

// The print dialog as the operator answers it: the test queue, or a PDF file with the same page
// layout and resolution as the queue.
class QueueOrFile : public vcl::PrinterDialogs {
public:
    // Registering in the constructor and clearing in the destructor ties the replacement dialog to
    // this object's scope, so every print started while it lives is answered by Print and later
    // tests get the default dialogs back.
    QueueOrFile() { vcl::SetPrinterDialogs(this); }
    ~QueueOrFile() override { vcl::SetPrinterDialogs(nullptr); }
    QString queue, pdf;

    // With pdf empty the job goes to the named queue, and the page layout and resolution that the
    // queue gives the printer are recorded; with pdf set, those recorded figures are reused for
    // the file. A file print therefore has to follow a queue print, or it gets resolution 0 and a
    // default layout.
    bool Print(QPrinter &printer, QWidget *) override
    {
        if (pdf.isEmpty()) {
            printer.setOutputFormat(QPrinter::NativeFormat);
            printer.setPrinterName(queue);
            layout_ = printer.pageLayout();
            resolution_ = printer.resolution();
        } else {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setResolution(resolution_);
            printer.setPageLayout(layout_);
        }
        return true;
    }

private:
    QPageLayout layout_;
    int resolution_ = 0;
};

class PrintQueue : public KameritTest {};

TEST_F(PrintQueue, MissingPhotoListArrivesAsThePagesTheProgramRenders)
{
    const testsupport::PrintQueue queue = testsupport::PrintQueue::FromEnvironment();
    KS_REQUIRE_PRINT_QUEUE(queue);

    Start();
    vcl::TStringGrid *grid = Form1->StringGrid1;
    // One title row plus 120 students, enough for the list to fill at least two pages.
    grid->SetRowCount(121);
    for (int r = 1; r <= 120; ++r) {
        // Every seventh student has an empty third column: r = 14 gives an empty text, and r = 15
        // ends in "15". Columns are written from 1 on, so column 0 is left alone.
        const QStringList row{QStringLiteral("学生%1").arg(r, 3, 10, QLatin1Char('0')), QStringLiteral("男"),
                              r % 7 ? QStringLiteral("1101012010010100%1").arg(r % 100, 2, 10, QLatin1Char('0')) : QString(),
                              QStringLiteral("一年级%1班").arg(r % 4 + 1), QStringLiteral("否"), QStringLiteral("3100001")};
        for (int c = 0; c < row.size(); ++c)
            grid->SetCell(c + 1, r, row[c]);
    }
    Form1->RzBitBtn7->Click();
    ASSERT_TRUE(Form4->IsShowing());
    // Drops the records made while the list window opened, so the later check sees only what the
    // two prints raised.
    ui.Clear();

    QueueOrFile dialog;
    dialog.queue = queue.name;
    // The PDFs already in the queue's folder, so that only this test's job counts as new.
    const QStringList before = queue.Pdfs();
    // The first click prints to the queue because pdf is still empty; the second prints the same
    // list to own.pdf with the queue's layout.
    Form4->Button2->Click();
    dialog.pdf = dir.filePath(QStringLiteral("own.pdf"));
    Form4->Button2->Click();
    ASSERT_TRUE(ui.records.isEmpty()) << ui.Texts().join(QLatin1Char('\n')).toStdString();

    const QStringList printed = queue.WaitForNewPdfs(before, 1);
    ASSERT_EQ(printed.size(), 1) << "nothing arrived in " << queue.folder.toStdString();
    const int pages = testsupport::PdfInfoField(dialog.pdf, QStringLiteral("Pages")).toInt();
    ASSERT_GE(pages, 2);
    EXPECT_EQ(testsupport::PdfInfoField(printed[0], QStringLiteral("Pages")).toInt(), pages);
    // Each printed page may differ from the program's own page in at most 2 squares, and must
    // differ from the program's next page in at least 20, so a shifted or repeated page fails. A
    // negative count fails too.
    for (int p = 1; p <= pages; ++p) {
        const QImage page = testsupport::RenderPdfPage(printed[0], p, 60);
        const int same = testsupport::DifferingSquares(page, testsupport::RenderPdfPage(dialog.pdf, p, 60));
        EXPECT_TRUE(same >= 0 && same <= 2) << "page " << p << ": " << same << " squares differ";
        if (p < pages) {
            const int next = testsupport::DifferingSquares(page, testsupport::RenderPdfPage(dialog.pdf, p + 1, 60));
            EXPECT_GE(next, 20) << "page " << p << " looks like the next one";
        }
    }
}

} // namespace
