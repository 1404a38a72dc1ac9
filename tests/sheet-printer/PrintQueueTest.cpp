// Record sheets printed through a real CUPS queue, checked against the program's own rendering.
#include "SheetwrightFixture.h"

#include "PrintQueue.h"

#include "report/Render.h"

namespace {

// The fixture adds nothing to SheetwrightTest; the name only groups these tests under PrintQueue.
class PrintQueue : public SheetwrightTest {};

// Three selected students give three one-page jobs; each page, as the queue wrote it, looks like
// the program's own rendering of that student's sheet and not like the next student's.
TEST_F(PrintQueue, ThreeSheetsArriveAsThePagesTheProgramRenders)
{
    const testsupport::PrintQueue queue = testsupport::PrintQueue::FromEnvironment();
    KS_REQUIRE_PRINT_QUEUE(queue);

    Start();
    PhotoFolder = dir.filePath(QStringLiteral("photos"));
    WritePhoto(PhotoFolder + QStringLiteral("/2019-09/P1.jpg"), Colour::Red);
    WritePhoto(PhotoFolder + QStringLiteral("/2019-09/P2.jpg"), Colour::Green);
    FillGrid({{{"张三", "P1", "一年级1班", "2019-09"}},
              {{"买买提江·阿不都热合曼", "P2", "一年级1班", "2019-09"}},
              {{"李四", "P3", "一年级2班", "2019-09"}}});
    Main->Sg->SetCell(28, 2, QStringLiteral("新疆维吾尔自治区乌鲁木齐市天山区解放南路街道幸福路社区88号院5号楼2单元1101室"));
    Main->Sg->SetCell(47, 2, QStringLiteral("1.5"));
    Main->Sg->SetCell(48, 2, QStringLiteral("步行"));

    // The folder's PDFs are listed before the run so that WaitForNewPdfs counts only the files
    // this run adds, and not those left by earlier jobs.
    const QStringList before = queue.Pdfs();
    // With passThrough set, each sheet is both recorded in outputs and sent on to the printer,
    // which is what makes the queue receive the jobs.
    report->passThrough = true;
    // The selection spans every column of grid rows 1 to 3, the three students.
    Main->Sg->SetSelection({0, 1, kRosterColumnCount - 1, 3});
    Main->BitBtn2->Click();
    ASSERT_TRUE(ui.records.isEmpty()) << ui.Texts().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(report->outputs.size(), 3u);

    // The wait asks for three new files, one per sheet; fewer means the queue did not write every
    // job.
    const QStringList printed = queue.WaitForNewPdfs(before, 3);
    ASSERT_EQ(printed.size(), 3) << "the queue wrote " << printed.size() << " of 3 jobs into "
                                 << queue.folder.toStdString();
    QTemporaryDir own;
    std::vector<QImage> expected;
    for (int i = 0; i < 3; ++i) {
        const QString path = own.filePath(QStringLiteral("own%1.pdf").arg(i));
        // Each recorded page is saved and rendered the same way as the queue's file, at 60 dpi, so
        // the two images can be compared square by square.
        report::SavePdf(report->outputs[i].page, path);
        expected.push_back(testsupport::RenderPdfPage(path, 1, 60));
    }
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(printed[i].toStdString());
        EXPECT_EQ(testsupport::PdfInfoField(printed[i], QStringLiteral("Pages")), QStringLiteral("1"));
        EXPECT_TRUE(testsupport::PdfInfoField(printed[i], QStringLiteral("Page size")).startsWith(QStringLiteral("595")));
        const QImage page = testsupport::RenderPdfPage(printed[i], 1, 60);
        const int same = testsupport::DifferingSquares(page, expected[i]);
        // The neighbour wraps around: for the third page, (2 + 1) % 3 compares it against the
        // first student's rendering.
        const int next = testsupport::DifferingSquares(page, expected[(i + 1) % 3]);
        EXPECT_TRUE(same >= 0 && same <= 2) << same << " squares differ from the program's own rendering";
        EXPECT_GE(next, 20) << "so much like the next student's sheet";
    }
}

} // namespace
