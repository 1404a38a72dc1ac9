// The missing-photo list: its rows, its save in GB18030, its print across pages.
#include "KameritFixture.h"
#include "PdfTools.h"

#include "base/Gb18030.h"
#include "vcl/Printers.h"

#include <QFile>
#include <QPrinter>

#include <array>
#include <stdexcept>

using namespace vcl;

namespace {

// The first line of every list; the header-only test also pins its GB18030 encoding at 21 bytes.
const QString kTitle = QStringLiteral("未采集照片的学生名单:");
// The second line of every list; its GB18030 encoding is 67 bytes, as the header-only test checks.
const QString kHeader = QStringLiteral("姓名   姓别    身份证号                           班级   学校标识码");

// Name, sex, number, class, photo flag, school code.
using Row = std::array<QString, 6>;

// Installed through SetPrinterDialogs in the fixture; its flags choose which path a test drives,
// and its counters record how often each dialog was asked for.
class FakePrinters : public PrinterDialogs {
public:
    // When false, PrinterNames returns no names, which the no-printer test expects to end in a
    // message without any dialog being called.
    bool installed = true;
    // When false, Print returns false as a cancelled print dialog would, and no PDF is written.
    bool confirm = true;
    // Makes PrinterSetup throw, which the program must report with the same message it gives when
    // no printer exists.
    bool setupFails = false;
    // The file a confirmed print is redirected to; SetUp places it in the temporary program
    // folder.
    QString pdf;
    int setups = 0;
    int prints = 0;

    QStringList PrinterNames() override { return installed ? QStringList{QStringLiteral("办公室")} : QStringList(); }
    bool PrinterSetup(QPrinter &, QWidget *) override
    {
        // Counted before the possible throw, so a failing open still counts: one failing call and
        // one good call give the 2 checked later.
        ++setups;
        if (setupFails)
            throw std::runtime_error("no printer driver");
        return true;
    }
    bool Print(QPrinter &printer, QWidget *) override
    {
        ++prints;
        if (!confirm)
            return false;
        // Redirects the confirmed print to a PDF file, so pdftotext can read back what was
        // printed.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    }
};

class MissingPhotoListTest : public KameritTest {
protected:
    void SetUp() override
    {
        // The base SetUp must run first: it checks the temporary folder, and the PDF path below is
        // built inside that folder.
        KameritTest::SetUp();
        printers.pdf = dir.filePath(QStringLiteral("out.pdf"));
        // Installed before Start, so the windows created there already use these dialogs.
        SetPrinterDialogs(&printers);
        Start();
        // Drops the notices raised while starting, so ui.records holds only what each test itself
        // causes.
        ui.Clear();  // the start-up notices
    }

    void TearDown() override
    {
        // Unregistered before the base TearDown, so no pointer to this fixture's member outlives
        // the test.
        SetPrinterDialogs(nullptr);
        KameritTest::TearDown();
    }

    // Row 0 is the title row, hence rows + 1; the six values go to columns 1 to 6. For example,
    // two rows give RowCount 3, with the first name in cell (1, 1) and the first flag in cell (5,
    // 1).
    static void SetRoster(const QList<Row> &rows)
    {
        TStringGrid *grid = Form1->StringGrid1;
        grid->SetRowCount(static_cast<int>(rows.size()) + 1);
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < 6; ++c)
                grid->SetCell(c + 1, r + 1, rows[r][c]);
    }

    static void Open()
    {
        // The main window's button that shows the missing-photo window Form4, whose memo is
        // rebuilt from the roster as it is shown.
        Form1->RzBitBtn7->Click();
        ASSERT_TRUE(Form4->IsShowing());
    }

    QByteArray ReadFile(const QString &path)
    {
        QFile f(path);
        // EXPECT rather than ASSERT: an unreadable file fails the check, and the empty bytes
        // returned also fail the comparison that follows.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        return f.readAll();
    }

    FakePrinters printers;
};

// Only a flag of exactly "否" counts, so "是", an empty flag and "否 " with a trailing space are
// skipped. An empty number prints as dashes, and other cells keep their spaces. The last row joins
// " 孙八 ", "", "3 ", "" and "" with single spaces, giving three spaces after the name and three at
// the end.
TEST_F(MissingPhotoListTest, ListsRowsFlaggedExactlyNoInGridOrder)
{
    SetRoster({
        {"张三", "男", "11010119900101123X", "一(1)班", "否", "3100001"},
        {"王五", "男", "110101199001011234", "一(1)班", "是", "3100001"},
        {"李四", "女", "", "一(2)班", "否", "3100002"},
        {"赵六", "女", "1", "一(2)班", "", "3100002"},
        {"钱七", "女", "2", "一(2)班", "否 ", "3100002"},
        {" 孙八 ", "", "3 ", "", "否", ""},
    });
    Open();
    EXPECT_EQ(Form4->Memo1->Lines().ToList(),
              QStringList({kTitle, kHeader, "张三 男 11010119900101123X 一(1)班 3100001",
                           "李四 女 --------------------------- 一(2)班 3100002", " 孙八   3   "}));
    EXPECT_TRUE(ui.records.isEmpty());
}

TEST_F(MissingPhotoListTest, HeaderAloneWhenNobodyIsMissing)
{
    // The roster as the program starts: empty rows only.
    Open();
    EXPECT_EQ(Form4->Memo1->Lines().ToList(), QStringList({kTitle, kHeader}));
    EXPECT_EQ(win32::EncodeGb18030(kTitle).size(), 21);
    EXPECT_EQ(win32::EncodeGb18030(kHeader).size(), 67);
}

// Column 5 is the photo flag. The list stays at 3 lines (title, header, one row) while the window
// is open; after closing and reopening it, the now-flagged row drops out, leaving 2 lines.
TEST_F(MissingPhotoListTest, RebuiltOnlyWhenShownAgain)
{
    SetRoster({{"张三", "男", "1", "一班", "否", "9"}});
    Open();
    Form1->StringGrid1->SetCell(5, 1, QStringLiteral("是"));
    Form4->ShowForm();  // already showing: the list stays
    EXPECT_EQ(Form4->Memo1->Lines().Count(), 3);
    Form4->Button1->Click();
    EXPECT_FALSE(Form4->IsShowing());
    Open();
    EXPECT_EQ(Form4->Memo1->Lines().Count(), 2);
}

TEST_F(MissingPhotoListTest, SavesEditedListInGb18030WithCrLfUnderTheGivenName)
{
    SetRoster({{"李四", "女", "", "一班", "否", "9"}});
    Open();
    // This character lies outside code page 936, so only a true GB18030 encoder can write it; the
    // round trip below checks that it survives.
    Form4->Memo1->Lines().Add(QStringLiteral("补照 𠇔"));  // not in code page 936
    const QString path = dir.filePath(QStringLiteral("名单"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(500, 'x'));
    }
    // The scripted responder answers the save dialog with this path, which has no extension; no
    // ".txt" is added to it.
    ui.files.push_back({path});
    Form4->Button4->Click();

    EXPECT_TRUE(ui.lastFileRequest.save);
    EXPECT_EQ(ui.lastFileRequest.filter, QStringLiteral("txt|*.txt"));
    // Each line is encoded separately and ends with CRLF, the last line included.
    QByteArray expected;
    for (const QString &line : {kTitle, kHeader, QStringLiteral("李四 女 --------------------------- 一班 9"),
                                QStringLiteral("补照 𠇔")})
        expected += win32::EncodeGb18030(line) + "\r\n";
    EXPECT_EQ(ReadFile(path), expected);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".txt")));
    // 7 UTF-16 units: two for 补照, one for the space, two for the surrogate pair of 𠇔 and two for
    // CRLF.
    EXPECT_EQ(win32::DecodeGb18030(ReadFile(path)).right(7), QStringLiteral("补照 𠇔\r\n"));
    EXPECT_TRUE(ui.Texts(QStringLiteral("error")).isEmpty());
}

TEST_F(MissingPhotoListTest, SaveEdgeCases)
{
    Open();
    const QString path = dir.filePath(QStringLiteral("list.txt"));

    // Cancel writes nothing.
    Form4->Button4->Click();
    // No path is queued in ui.files, so the save dialog comes back cancelled.
    EXPECT_FALSE(QFile::exists(path));

    // A final line break typed by the operator ends the last line; it adds no empty line.
    Form4->Memo1->Lines().Assign({QStringLiteral("a"), QString()});
    ui.files.push_back({path});
    Form4->Button4->Click();
    EXPECT_EQ(ReadFile(path), QByteArray("a\r\n"));

    // An empty list gives an empty file.
    Form4->Memo1->Lines().Clear();
    ui.files.push_back({path});
    Form4->Button4->Click();
    EXPECT_EQ(ReadFile(path).size(), 0);
    // An empty list still creates the file, with zero bytes.
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(MissingPhotoListTest, FailedSaveShowsPathAndKeepsList)
{
    Open();
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The parent "directory" is a regular file, so the file cannot be created and the save must
    // fail.
    const QString path = blocker + QStringLiteral("/list.txt");
    ui.files.push_back({path});
    Form4->Button4->Click();

    const QStringList errors = ui.Texts(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(path)) << errors[0].toStdString();
    // The memo keeps its lines after the failure, and the blocking file is left empty.
    EXPECT_EQ(Form4->Memo1->Lines().ToList(), QStringList({kTitle, kHeader}));
    EXPECT_EQ(ReadFile(blocker).size(), 0);
}

TEST_F(MissingPhotoListTest, NoPrinterShowsMessages)
{
    printers.installed = false;
    Open();
    Form4->Button3->Click();
    // Button3 opens printer set-up, Button2 prints; each reports a missing printer with its own
    // text and kind of box.
    EXPECT_EQ(ui.Texts(QStringLiteral("message")), QStringList({"打开打印失败,可能系统中没有打印机"}));
    Form4->Button2->Click();
    EXPECT_EQ(ui.Texts(QStringLiteral("error")), QStringList({"没有可用的打印机."}));
    EXPECT_EQ(printers.setups + printers.prints, 0);

    // A set-up dialog that fails to open gives the same message.
    ui.Clear();
    printers.installed = true;
    printers.setupFails = true;
    Form4->Button3->Click();
    EXPECT_EQ(ui.Texts(QStringLiteral("message")), QStringList({"打开打印失败,可能系统中没有打印机"}));

    printers.setupFails = false;
    ui.Clear();
    Form4->Button3->Click();
    // Two set-up calls: the throwing one and this successful one.
    EXPECT_EQ(printers.setups, 2);
    EXPECT_TRUE(ui.records.isEmpty());
}

TEST_F(MissingPhotoListTest, CancelledPrintPrintsNothing)
{
    printers.confirm = false;
    Open();
    Form4->Button2->Click();
    EXPECT_EQ(printers.prints, 1);
    EXPECT_FALSE(QFile::exists(printers.pdf));
    EXPECT_TRUE(ui.records.isEmpty());
}

TEST_F(MissingPhotoListTest, PrintsEveryLineAcrossPages)
{
    QList<Row> rows;
    for (int i = 0; i < 150; ++i)
        rows.append({QStringLiteral("学生%1").arg(i, 3, 10, QLatin1Char('0')), "男", "", "一班", "否", "9"});
    SetRoster(rows);
    Open();
    Form4->Memo1->Lines().Add(QStringLiteral("手写的最后一行"));
    Form4->Button2->Click();
    ASSERT_TRUE(ui.records.isEmpty()) << ui.records.first().text.toStdString();

    EXPECT_GE(testsupport::PdfInfoField(printers.pdf, QStringLiteral("Pages")).toInt(), 2);
    // Both sides are NFKC-normalized, so compatibility variants of the same character in the
    // extracted text compare equal.
    const QString text = testsupport::RunTool(QStringLiteral("pdftotext"), {printers.pdf, QStringLiteral("-")})
                             .normalized(QString::NormalizationForm_KC);
    EXPECT_TRUE(text.startsWith(kTitle.normalized(QString::NormalizationForm_KC))) << text.left(80).toStdString();
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(text.count(QStringLiteral("学生%1").arg(i, 3, 10, QLatin1Char('0'))), 1) << i;
    EXPECT_TRUE(text.contains(QStringLiteral("手写的最后一行")));
}

} // namespace
