// The report engine: shapes, labels and pictures as drawn, PDF files, direct print, the preview.
#include "base/Exception.h"
#include "report/Print.h"
#include "report/Render.h"
#include "report/ReportForm.h"
#include "vcl/Printers.h"

#include "TestSupport.h"

#include "PdfTools.h"

#include <QApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace report;

namespace {

// Converts design pixels to millimetres at kDesignDpi.
double PxToMm(double px) { return px * 25.4 / kDesignDpi; }

// A small page without margins, so that design pixels fall on whole image pixels at 96 dpi.
Page SmallPage()
{
    Page page;
    page.title = QStringLiteral("测试");
    // The paper is 200 x 120 design pixels, the same as its one band.
    page.paperMm = QSizeF(PxToMm(200), PxToMm(120));
    page.marginsMm = QMarginsF(0, 0, 0, 0);
    Band band;
    band.width = 200;
    band.height = 120;
    page.bands.push_back(band);
    return page;
}

Label MakeLabel(const QString &text, QRect bounds, Align align = Align::Left)
{
    Label label;
    label.text = text;
    // The size of 13 is the line height used for layout checks below (13 * scale).
    label.font = Font{QStringLiteral("宋体"), 13, true};
    label.bounds = bounds;
    label.align = align;
    return label;
}

bool Dark(QRgb c) { return qGray(c) < 128; }
bool White(QRgb c) { return qRed(c) > 250 && qGreen(c) > 250 && qBlue(c) > 250; }
bool Red(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }

// Columns and rows of the image that hold any ink (a pixel that is not white).
QRect InkBox(const QImage &image, QRect area)
{
    // Uniting one-pixel rectangles gives the bounding box of all ink. It stays empty when there is
    // none.
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (!White(image.pixel(x, y)))
                ink |= QRect(x, y, 1, 1);
    return ink;
}

} // namespace

TEST(ReportRender, RectanglesAndLinesFallOnTheirPixels)
{
    Page page = SmallPage();
    page.bands[0].shapes = {
        {Shape::Rectangle, QRect(10, 10, 50, 20), 1},
        {Shape::Rectangle, QRect(59, 10, 30, 20), 1}, // shares the column 59 with the first
        {Shape::HorizontalLine, QRect(10, 50, 100, 5), 1},
        {Shape::VerticalLine, QRect(150, 10, 7, 40), 2},
    };
    const QImage image = RenderToImage(page);
    ASSERT_EQ(image.size(), QSize(200, 120));

    // QRect(10, 10, 50, 20) covers columns 10 to 59 and rows 10 to 29, so its outline is checked
    // at those edges. The second rectangle's left edge falls on the same column 59.
    for (QPoint p : {QPoint(10, 10), QPoint(59, 10), QPoint(10, 29), QPoint(59, 29), QPoint(35, 10), QPoint(88, 29),
                     QPoint(59, 20)})
        EXPECT_TRUE(Dark(image.pixel(p))) << p.x() << "," << p.y();
    // Points just outside and one pixel inside must stay white: rectangles are 1-pixel outlines
    // with no fill. The second rectangle spans columns 59 to 88, so 89 is outside it.
    for (QPoint p : {QPoint(9, 10), QPoint(10, 9), QPoint(11, 11), QPoint(58, 28), QPoint(60, 11), QPoint(89, 10),
                     QPoint(10, 30)})
        EXPECT_TRUE(White(image.pixel(p))) << p.x() << "," << p.y();

    // The horizontal line runs through the middle row of its box, the vertical one is 2 wide.
    EXPECT_TRUE(Dark(image.pixel(50, 52)));
    EXPECT_TRUE(White(image.pixel(50, 51)) && White(image.pixel(50, 53)));
    EXPECT_TRUE(Dark(image.pixel(153, 30)) && Dark(image.pixel(154, 30)));
    EXPECT_TRUE(White(image.pixel(152, 30)) && White(image.pixel(155, 30)));
}

TEST(ReportRender, TextWiderThanItsBoundsIsClipped)
{
    const QString text = QStringLiteral("北京市东城区某某街道");
    const QRect bounds(20, 40, 60, 16);
    // This guards the premise: the text is more than twice as wide as its bounds.
    ASSERT_GT(QFontMetricsF(MakeFont(MakeLabel(text, bounds).font)).horizontalAdvance(text), 2.0 * bounds.width());

    Page page = SmallPage();
    page.bands[0].labels = {MakeLabel(text, bounds)};
    const QImage clipped = RenderToImage(page);
    EXPECT_TRUE(bounds.contains(InkBox(clipped, clipped.rect())));
    EXPECT_GE(InkBox(clipped, clipped.rect()).right(), bounds.right() - 2); // it fills its box to the edge

    // The same text in room enough runs far beyond that box.
    page.bands[0].labels = {MakeLabel(text, QRect(20, 40, 180, 16))};
    const QImage free = RenderToImage(page);
    // In a wide box the ink passes column 139, 60 beyond the narrow bounds' right edge of 79.
    EXPECT_GT(InkBox(free, free.rect()).right(), bounds.right() + 60);
}

// A fitted label keeps every character: one line at its size, one smaller line down to 60 %,
// then two lines in its room; only what not even that holds is cut, and shows it.
TEST(ReportRender, FittedTextShrinksThenTakesTwoLinesWithinItsRoom)
{
    const QRect room(20, 30, 120, 21);   // the inside of a cell
    const QRect bounds(26, 34, 114, 17); // the label's own place in it
    struct Case {
        const char *text;
        int lines;
        double minScale, maxScale;
        bool cut;
    } cases[] = {
        {"张三", 1, 1.0, 1.0, false},
        {"买买提江·阿不都热合曼", 1, 0.6, 0.95, false},
        {"新疆维吾尔自治区伊犁哈萨克自治州", 2, 0.6, 0.77, false},
        {"zhangsan.long.address@example-school.edu.cn", 2, 0.6, 0.77, false},
        {"北京市 东城区 东华门街道 南池子大街 某某胡同 十二号院", 2, 0.6, 0.77, false},
        {"广西壮族自治区南宁市西乡塘区大学东路一百号广西大学西校园十二栋三单元五零二室", 2, 0.6, 0.6, true},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        Label label = MakeLabel(text, bounds);
        label.overflow = Overflow::Fit;
        label.room = room;
        const LabelLayout layout = LayOutLabel(label);
        ASSERT_EQ(layout.lines.size(), c.lines);
        EXPECT_GE(layout.scale, c.minScale - 1e-9);
        EXPECT_LE(layout.scale, c.maxScale + 1e-9);
        EXPECT_EQ(layout.cut, c.cut);
        if (c.cut)
            EXPECT_TRUE(layout.lines.last().endsWith(QChar(0x2026)));
        else
            EXPECT_EQ(layout.lines.join(QString()), text);
        for (int i = 0; i < c.lines; ++i) {
            // Each line's box is built from its top-left point, its width and the scaled font
            // height, and must lie inside the room and start no further left than the bounds.
            const QRectF line(layout.tops[i], QSizeF(layout.widths[i], 13 * layout.scale));
            EXPECT_TRUE(QRectF(room).contains(line)) << i;
            EXPECT_GE(line.left(), bounds.left()) << i;
        }

        // Drawn, it leaves no ink outside its room.
        Page page = SmallPage();
        page.bands[0].labels = {label};
        // At 192 dpi every design pixel is two image pixels, so the room is doubled for the
        // comparison.
        const QImage image = RenderToImage(page, 192);
        const QRect ink = InkBox(image, image.rect());
        EXPECT_TRUE(QRect(room.topLeft() * 2, room.size() * 2).contains(ink));
    }

    // A clipped label stays on one line at its size.
    Label clipped = MakeLabel(QString::fromUtf8(cases[2].text), bounds);
    // Without Overflow::Fit the label keeps its whole text on one line at full size.
    const LabelLayout layout = LayOutLabel(clipped);
    EXPECT_EQ(layout.lines, QStringList{clipped.text});
    EXPECT_EQ(layout.scale, 1.0);
}

// Every character of a fitted text reaches the PDF as text, also on two lines.
TEST(ReportRender, FittedTextKeepsEveryCharacterInThePdf)
{
    QTemporaryDir dir;
    Page page = SmallPage();
    const QString text = QStringLiteral("新疆维吾尔自治区伊犁哈萨克自治州伊宁市");
    Label label = MakeLabel(text, QRect(26, 34, 114, 17));
    label.overflow = Overflow::Fit;
    label.room = QRect(20, 30, 120, 21);
    page.bands[0].labels = {label};
    ASSERT_EQ(LayOutLabel(label).lines.size(), 2);
    const QString path = dir.filePath(QStringLiteral("fit.pdf"));
    SavePdf(page, path);
    QString found;
    for (const auto &word : testsupport::PdfWords(path))
        found += word.text;
    // The words found in the PDF are compared with the text in NFKC form.
    EXPECT_EQ(found, text.normalized(QString::NormalizationForm_KC));
}

TEST(ReportRender, LabelsAlignInTheirBoundsAndPrintOneLine)
{
    const QRect bounds(10, 20, 180, 16);
    struct Case {
        Align align;
        QString text;
    };
    // The last case has \n and \r\n breaks, which must still draw as a single line.
    for (const Case &c : {Case{Align::Left, QStringLiteral("学籍")}, Case{Align::Right, QStringLiteral("学籍")},
                          Case{Align::Center, QStringLiteral("学籍")}, Case{Align::Left, QStringLiteral("学\n籍\r\n表")}}) {
        Page page = SmallPage();
        page.bands[0].labels = {MakeLabel(c.text, bounds, c.align)};
        const QImage image = RenderToImage(page);
        const QRect ink = InkBox(image, image.rect());
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_TRUE(bounds.contains(ink));
        // The 13-point font fits within 14 rows of the bounds' top, so anything lower would be a
        // second line.
        EXPECT_LE(ink.bottom(), bounds.top() + 14) << "one line only";
        if (c.align == Align::Left)
            EXPECT_LE(ink.left(), bounds.left() + 2);
        else if (c.align == Align::Right)
            EXPECT_GE(ink.right(), bounds.right() - 2);
        else
            EXPECT_NEAR(ink.center().x(), bounds.center().x(), 2);
    }
}

TEST(ReportRender, PictureIsStretchedIntoItsBoxAndNoPictureLeavesItEmpty)
{
    Page page = SmallPage();
    QImage red(10, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    // A 10 x 30 picture in a 60 x 40 box must fill it exactly, with its aspect ratio not kept.
    page.bands[0].images = {Image{QStringLiteral("photo"), QRect(100, 10, 60, 40), red}};
    const QImage image = RenderToImage(page);
    EXPECT_EQ(InkBox(image, image.rect()), QRect(100, 10, 60, 40));
    for (QPoint p : {QPoint(100, 10), QPoint(159, 10), QPoint(100, 49), QPoint(159, 49), QPoint(130, 30)})
        EXPECT_TRUE(Red(image.pixel(p))) << p.x() << "," << p.y();

    // A null picture draws nothing, not even a frame.
    page.bands[0].images[0].picture = QImage();
    const QImage empty = RenderToImage(page);
    EXPECT_TRUE(InkBox(empty, empty.rect()).isEmpty());
}

TEST(ReportRender, BandsStackFromTheMargins)
{
    Page page;
    page.marginsMm = QMarginsF(9.5, 8.0, 9.5, 7.0);
    page.bands.resize(3);
    page.bands[0].height = 35;
    page.bands[1].height = 1086;
    EXPECT_NEAR(page.BandOrigin(0).x(), 9.5 / 25.4 * 96, 1e-9);
    EXPECT_NEAR(page.BandOrigin(0).y(), 8.0 / 25.4 * 96, 1e-9);
    // The third band starts below the top margin (8 mm, 30.24 px) plus the heights of the two
    // bands above it.
    EXPECT_NEAR(page.BandOrigin(2).y(), 8.0 / 25.4 * 96 + 35 + 1086, 1e-9);
    const QImage image = RenderToImage(page, 96);
    // The default paper at 96 dpi gives 794 x 1123, which is 210 x 297 mm (793.7 and 1122.5
    // rounded).
    EXPECT_EQ(image.size(), QSize(794, 1123));
}

class ReportPdf : public ::testing::Test {
protected:
    QString Path(const QString &name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

TEST_F(ReportPdf, OnePageA4WithTheTitle)
{
    Page page = SmallPage();
    page.paperMm = QSizeF(210, 297);
    page.title = QStringLiteral("学籍信息登记表");
    page.bands[0].labels = {MakeLabel(QStringLiteral("家长"), QRect(10, 10, 100, 16))};
    SavePdf(page, Path(QStringLiteral("a.pdf")));
    EXPECT_EQ(testsupport::PdfInfoField(Path(QStringLiteral("a.pdf")), QStringLiteral("Pages")), QStringLiteral("1"));
    // 595 x 842 points is 210 x 297 mm at 72 points per inch.
    EXPECT_EQ(testsupport::PdfInfoField(Path(QStringLiteral("a.pdf")), QStringLiteral("Page size")),
              QStringLiteral("595 x 842 pts (A4)"));
    EXPECT_EQ(testsupport::PdfInfoField(Path(QStringLiteral("a.pdf")), QStringLiteral("Title")), page.title);
}

TEST_F(ReportPdf, DocumentIsWrittenPageByPageAndAppearsOnlyWhenFinished)
{
    const QString path = Path(QStringLiteral("run.pdf"));
    {
        PdfDocument doc(path, QStringLiteral("run"));
        for (int i = 0; i < 3; ++i) {
            Page page = SmallPage();
            page.bands[0].labels = {MakeLabel(QStringLiteral("第%1张").arg(i + 1), QRect(10, 10, 100, 16))};
            doc.AddPage(page);
        }
        EXPECT_EQ(doc.PageCount(), 3);
        // The file only appears when Finish is called.
        EXPECT_FALSE(QFile::exists(path));
        doc.Finish();
    }
    EXPECT_EQ(testsupport::PdfInfoField(path, QStringLiteral("Pages")), QStringLiteral("3"));
    const auto words = testsupport::PdfWords(path);
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[2].text, QStringLiteral("第3张"));

    // An unfinished document leaves the earlier file as it was.
    {
        // This document is destroyed without Finish, so the earlier three-page file must survive.
        PdfDocument doc(path, QStringLiteral("run"));
        doc.AddPage(SmallPage());
    }
    EXPECT_EQ(testsupport::PdfInfoField(path, QStringLiteral("Pages")), QStringLiteral("3"));
    PdfDocument empty(path, QStringLiteral("run"));
    // Finishing with no pages is an error and also leaves the earlier file as it was.
    EXPECT_THROW(empty.Finish(), vcl::Exception);
    EXPECT_EQ(testsupport::PdfInfoField(path, QStringLiteral("Pages")), QStringLiteral("3"));
}

TEST_F(ReportPdf, UnwritablePathIsAnError)
{
    // A plain file named folder stops the PDF's folder from existing.
    QFile blocker(Path(QStringLiteral("folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = Path(QStringLiteral("folder/sheet.pdf"));
    try {
        SavePdf(SmallPage(), path);
        FAIL() << "no error";
    } catch (const vcl::Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("无法保存文件：") + path);
    }
}

TEST_F(ReportPdf, PrinterPathGivesOneJobOfOnePage)
{
    Page page = SmallPage();
    page.paperMm = QSizeF(210, 297);
    page.title = QStringLiteral("学籍信息登记表");
    page.bands[0].labels = {MakeLabel(QStringLiteral("家长"), QRect(10, 10, 100, 16))};
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Path(QStringLiteral("job.pdf")));
    // SetUpPrinter takes paper size and title from the page, as the checks below show. PrintOn
    // then draws the single page.
    SetUpPrinter(page, printer);
    PrintOn(page, printer);
    EXPECT_EQ(testsupport::PdfInfoField(Path(QStringLiteral("job.pdf")), QStringLiteral("Pages")), QStringLiteral("1"));
    EXPECT_EQ(testsupport::PdfInfoField(Path(QStringLiteral("job.pdf")), QStringLiteral("Page size")),
              QStringLiteral("595 x 842 pts (A4)"));
    EXPECT_EQ(testsupport::PdfInfoField(Path(QStringLiteral("job.pdf")), QStringLiteral("Title")), page.title);
}

TEST(ReportPrint, DirectPrintWithoutPrinterIsAnError)
{
    struct NoPrinters : vcl::PrinterDialogs {
        QStringList PrinterNames() override { return {}; }
    } none;
    // The fake is installed globally and reset with nullptr at the end. The checks use EXPECT, so
    // the reset always runs.
    vcl::SetPrinterDialogs(&none);
    ReportForm form(SmallPage());
    EXPECT_EQ(testsupport::ErrorOf([&] { form.DirectPrint(); }), QStringLiteral("没有可用的打印机"));
    // An open run of three pages must give the same error.
    form.StartRun(3);
    EXPECT_EQ(testsupport::ErrorOf([&] { form.DirectPrint(); }), QStringLiteral("没有可用的打印机"));
    form.EndRun();
    vcl::SetPrinterDialogs(nullptr);
}

TEST(ReportPrint, PreviewShowsThePageAndReturnsWhenClosed)
{
    ReportForm form(SmallPage());
    int pages = -1;
    QString title;
    // A zero-delay timer fires once ShowPreview's modal dialog is running its event loop. It reads
    // the title and page count, then rejects the dialog so that ShowPreview returns.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        title = dialog->windowTitle();
        if (auto *view = dialog->findChild<QPrintPreviewWidget *>())
            pages = view->pageCount();
        dialog->reject();
    });
    form.ShowPreview();
    EXPECT_EQ(title, QStringLiteral("Print Preview"));
    EXPECT_EQ(pages, 1);
}
