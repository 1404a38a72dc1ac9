// The print run: preview or print by selection, sheets filled anew, no printer, cancel.
#include "GridInput.h"
#include "SheetwrightFixture.h"

#include "PdfTools.h"

#include "vcl/Printers.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace {

// The system's printers as a test sets them up; the printer dialog picks a PDF file, or is
// cancelled when none is given.
class FakePrinters : public vcl::PrinterDialogs {
public:
    FakePrinters() { vcl::SetPrinterDialogs(this); }
    ~FakePrinters() override { vcl::SetPrinterDialogs(nullptr); }
    QStringList names;
    QString standard;
    QString pdf;
    int choices = 0;

    QStringList PrinterNames() override { return names; }
    QString DefaultPrinterName() override { return standard; }
    bool ChoosePrinter(QPrinter &printer, QWidget *) override
    {
        ++choices;
        if (pdf.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    }
};

class PrintRun : public SheetwrightTest {
protected:
    void SetUp() override
    {
        SheetwrightTest::SetUp();
        Start();
        photos = dir.filePath(QStringLiteral("photos"));
        PhotoFolder = photos;
        WritePhoto(photos + QStringLiteral("/2019-09/P1.jpg"), Colour::Red);
        WritePhoto(photos + QStringLiteral("/一年级1班/P2.JPG"), Colour::Green);
        FillGrid({{{"张三", "P1", "一年级1班", "2019-09"}},
                  {{"李四", "P2", "一年级1班", "2019-09"}},
                  {{"", "P3", "一年级1班", "2019-09"}},
                  {{" ", "P4", "一年级1班", "2019-09"}}});
    }

    // Selects the rows from one to the other, as a drag from the first to the second does.
    void Select(int from, int to) { Main->Sg->SetSelection({0, from, kRosterColumnCount - 1, to}); }

    void Run(int from, int to)
    {
        Select(from, to);
        Main->BitBtn2->Click();
    }

    QString photos;
};

TEST_F(PrintRun, SingleStudentIsFilledIntoThePreview)
{
    const QImage view(8, 8, QImage::Format_RGB32);
    Main->Image1->SetPicture(view);
    Run(1, 1);
    ASSERT_EQ(report->outputs.size(), 1u);
    const RecordingReport::Output &sheet = report->outputs[0];
    EXPECT_EQ(sheet.kind, QStringLiteral("preview"));
    EXPECT_EQ(sheet.values, Main->Sg->Row(1));
    EXPECT_EQ(sheet.date, QStringLiteral("打印时间：") + ShortDateText(QDate::currentDate()));
    EXPECT_EQ(ColourOf(sheet.photo), Colour::Red);
    EXPECT_FALSE(sheet.controlsEnabled);
    EXPECT_TRUE(RunControlsEnabled());
    EXPECT_EQ(RowValues[kNameColumn], QStringLiteral("张三"));
    EXPECT_EQ(Main->Image1->Picture(), view); // the run leaves the photo view alone
    EXPECT_TRUE(ui.records.isEmpty());
}

// Count is the number of selected rows, students or not: one row is previewed, more are printed.
TEST_F(PrintRun, SelectionDecidesBetweenPreviewAndPrint)
{
    struct Case {
        int from, to;
        const char *kind; // of every output
        QStringList names;
    } cases[] = {
        {1, 1, "preview", {"张三"}},
        {2, 3, "print", {"李四"}},             // the row without a name is passed over
        {3, 3, "", {}},                        // nothing at all
        {4, 1, "print", {"张三", "李四", " "}}, // dragged upwards: still in grid order
        {4, 4, "preview", {" "}},              // a name of blanks is a name
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << ".." << c.to);
        report->outputs.clear();
        Run(c.from, c.to);
        EXPECT_EQ(report->Names(), c.names);
        for (const RecordingReport::Output &o : report->outputs) {
            EXPECT_EQ(o.kind, QString::fromLatin1(c.kind));
            EXPECT_FALSE(o.controlsEnabled);
        }
        EXPECT_TRUE(RunControlsEnabled());
    }
    EXPECT_TRUE(ui.records.isEmpty());
}

// The operator's clicks and keys select student rows only; the header row is never one.
TEST_F(PrintRun, ClicksAndKeysSelectStudentRowsOnly)
{
    vcl::TStringGrid *sg = Main->Sg;
    testsupport::GridClickCell(sg, Qt::LeftButton, 1, 2);
    testsupport::GridClickCell(sg, Qt::LeftButton, 1, 4, Qt::ShiftModifier);
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton})
        testsupport::GridClickCell(sg, b, 2, 0);
    EXPECT_EQ(sg->Selection().Top, 2);
    EXPECT_EQ(sg->Selection().Bottom, 4);
    Main->BitBtn2->Click();
    EXPECT_EQ(report->Names(), QStringList({"李四", " "}));

    report->outputs.clear();
    testsupport::GridClickCell(sg, Qt::LeftButton, 3, 1);
    testsupport::GridKey(sg, Qt::Key_Up);
    testsupport::GridKey(sg, Qt::Key_PageUp);
    EXPECT_EQ(sg->CurrentRow(), 1);
    EXPECT_EQ(sg->Selection().Top, 1);
    EXPECT_EQ(sg->Selection().Bottom, 1);
    EXPECT_EQ(RowValues[kNameColumn], QStringLiteral("张三"));
    Main->BitBtn2->Click();
    EXPECT_EQ(report->Names(), QStringList({"张三"}));
    EXPECT_TRUE(ui.records.isEmpty());
}

TEST_F(PrintRun, EverySheetIsFilledAnew)
{
    Run(1, 2);
    ASSERT_EQ(report->outputs.size(), 2u);
    EXPECT_EQ(ColourOf(report->outputs[0].photo), Colour::Red);
    // The second student's photo lies only in the class folder: the main window shows it, the
    // sheet, which looks in the enrolment-month folder, has an empty photo box.
    EXPECT_EQ(ColourOf(report->outputs[1].photo), Colour::None);
    EXPECT_EQ(report->outputs[1].values, Main->Sg->Row(2));
    Main->Sg->SetCurrentRow(2);
    EXPECT_EQ(ColourOf(Main->Image1->Picture()), Colour::Green);
    // Values that are missing from the grid are empty on the sheet, not the previous student's.
    const QStringList sparse = QStringList{QString(), QStringLiteral("赵六")} + QStringList(69);
    Main->Sg->SetRow(1, sparse);
    Run(1, 2);
    ASSERT_EQ(report->outputs.size(), 4u);
    EXPECT_EQ(report->outputs[2].values, sparse);
    EXPECT_EQ(ColourOf(report->outputs[2].photo), Colour::None);
}

TEST_F(PrintRun, DamagedPhotoEndsTheRunAndGivesTheControlsBack)
{
    FillGrid({{{"一", "P1", "c", "2019-09"}},
              {{"二", "P6", "c", "2019-09"}},
              {{"三", "P7", "c", "2019-09"}},
              {{"四", "P1", "c", "2019-09"}},
              {{"五", "P1", "c", "2019-09"}}});
    QFile damaged(photos + QStringLiteral("/2019-09/P7.Jpg"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a photo");
    damaged.close();
    Run(1, 5);
    EXPECT_EQ(report->Names(), (QStringList{"一", "二"}));
    ASSERT_EQ(ui.Texts(QStringLiteral("error")).size(), 1);
    EXPECT_TRUE(ui.Texts(QStringLiteral("error"))[0].contains(QStringLiteral("P7.Jpg")));
    EXPECT_TRUE(RunControlsEnabled());
    EXPECT_TRUE(QR->QRImage1().picture.isNull()) << "the first student's photo stayed on the sheet";
    EXPECT_EQ(RowValues[kNameColumn], QStringLiteral("三"));
}

TEST_F(PrintRun, ClosingTheWindowDuringARunIsIgnored)
{
    int closes = 0;
    report->onOutput = [&] {
        Main->Close();
        ++closes;
    };
    Run(1, 2);
    EXPECT_EQ(closes, 2);
    EXPECT_TRUE(Main->IsShowing());
    EXPECT_FALSE(vcl::Application->Terminated());
    EXPECT_FALSE(Main->Printing());
}

TEST_F(PrintRun, WithoutAPrinterTheRunFailsClearlyAndThePreviewStillWorks)
{
    FakePrinters printers;
    report->passThrough = true;
    Run(1, 2);
    EXPECT_EQ(report->outputs.size(), 1u); // the run ends at the first sheet
    EXPECT_EQ(ui.Texts(QStringLiteral("error")), QStringList{QStringLiteral("没有可用的打印机.")});
    EXPECT_TRUE(RunControlsEnabled());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the progress window stayed";

    ui.Clear();
    QString title;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget())) {
            title = dialog->windowTitle();
            dialog->reject();
        }
    });
    closer.start(20);
    Run(1, 1);
    EXPECT_EQ(title, QStringLiteral("Print Preview"));
    EXPECT_TRUE(ui.records.isEmpty());
    EXPECT_TRUE(RunControlsEnabled());
}

// With printers but none set as the default, the printer dialog asks once which one takes the
// whole run; cancelling it ends the run without a message.
TEST_F(PrintRun, WithoutADefaultPrinterTheDialogAsksOnceForTheRun)
{
    FakePrinters printers;
    printers.names = {QStringLiteral("教务处"), QStringLiteral("办公室")};
    printers.standard = QStringLiteral("已删除的打印机");
    printers.pdf = dir.filePath(QStringLiteral("chosen.pdf"));
    report->passThrough = true;
    Main->Sg->SetCell(28, 4, QStringLiteral("最后一张"));
    Run(1, 4);
    EXPECT_EQ(printers.choices, 1);
    EXPECT_EQ(report->Names(), (QStringList{"张三", "李四", " "}));
    EXPECT_TRUE(ui.records.isEmpty()) << ui.Texts().join(QLatin1Char('\n')).toStdString();
    // Every job went to the chosen printer: the file holds the last sheet.
    EXPECT_EQ(testsupport::PdfInfoField(printers.pdf, QStringLiteral("Pages")), QStringLiteral("1"));
    EXPECT_TRUE(testsupport::RunTool(QStringLiteral("pdftotext"), {printers.pdf, QStringLiteral("-")})
                    .normalized(QString::NormalizationForm_KC)
                    .contains(QStringLiteral("最后一张")));

    QFile::remove(printers.pdf);
    printers.pdf.clear();
    report->outputs.clear();
    Run(1, 4);
    EXPECT_EQ(printers.choices, 2);
    EXPECT_EQ(report->Names(), QStringList{"张三"});
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("chosen.pdf"))));
    EXPECT_TRUE(ui.records.isEmpty());
    EXPECT_TRUE(RunControlsEnabled());
}

// Cancel in the progress window, clicked while a sheet is printed, is taken before the next
// sheet: the run ends with the sheets printed so far.
TEST_F(PrintRun, CancelEndsTheRunBeforeTheNextSheet)
{
    QString caption;
    QTimer click; // the operator's click, waiting in the queue while the second sheet prints
    click.setSingleShot(true);
    QObject::connect(&click, &QTimer::timeout, [&] {
        auto *progress = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(progress, nullptr);
        caption = progress->windowTitle();
        QPushButton *cancel = progress->findChild<QPushButton *>();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
        cancel->click();
    });
    report->onOutput = [&] {
        if (report->outputs.size() == 2)
            click.start(0);
    };
    Run(1, 4);
    EXPECT_EQ(caption, QStringLiteral("Printing progress"));
    EXPECT_EQ(report->Names(), (QStringList{"张三", "李四"}));
    EXPECT_TRUE(RunControlsEnabled());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(ui.records.isEmpty());

    // The next run starts afresh.
    report->outputs.clear();
    report->onOutput = nullptr;
    Run(1, 4);
    EXPECT_EQ(report->Names(), (QStringList{"张三", "李四", " "}));
}

} // namespace
