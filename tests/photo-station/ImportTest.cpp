// The roster import: templates, universal groups, the test run, a failing spreadsheet application.
#include "KameritFixture.h"
#include "TestSupport.h"
#include "WorkbookFiles.h"

#include "spreadsheet/Automation.h"
#include "vcl/IniFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QTableView>
#include <QThread>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

using namespace vcl;
using spreadsheet::ExcelApplication;
using testsupport::Fixture;

namespace {

const QString kNoApplication = QStringLiteral("导入失败！你可能没装Microsoft excel或版本不兼容！\r"
                                              "请重新安装Microsoft Excel 2003以上版本,请单击进度条退出进程。");

// Title, start row, then the name, sex, number, class and school-code columns.
using Mapping = std::array<int, 7>;
const Mapping kUniversal{3, 4, 6, 8, 9, 10, 7};
const Mapping kMinistry{1, 2, 2, 3, 13, 16, 1};

class ImportTest : public KameritTest {
protected:
    void TearDown() override
    {
        ExcelApplication::ResetSimulation();
        KameritTest::TearDown();
    }

    // Starts the main window and opens the import form.
    void Open()
    {
        Start();
        Form1->RzBitBtn6->Click();
        ASSERT_TRUE(excelopen->IsShowing());
        ui.Clear();
    }

    void Press(TButton *button, const QString &file)
    {
        if (!file.isEmpty())
            ui.files.push_back({file});
        button->Click();
    }

    static void Wait() { ASSERT_TRUE(TMyThread::WaitForAll(10000)); }

    static void SetGroup(int group, const QString &sheet, const Mapping &m)
    {
        TEdit *edit = group == 1 ? excelopen->Edit7 : excelopen->Edit8;
        edit->SetText(sheet);
        TSpinEdit *one[7] = {excelopen->SpinEdit1, excelopen->SpinEdit2, excelopen->SpinEdit3, excelopen->SpinEdit4,
                             excelopen->SpinEdit5, excelopen->SpinEdit6, excelopen->SpinEdit7};
        TSpinEdit *two[7] = {excelopen->SpinEdit8, excelopen->SpinEdit9, excelopen->SpinEdit10, excelopen->SpinEdit11,
                             excelopen->SpinEdit12, excelopen->SpinEdit13, excelopen->SpinEdit14};
        for (int i = 0; i < 7; ++i)
            (group == 1 ? one : two)[i]->SetValue(m[static_cast<size_t>(i)]);
    }

    static QStringList Rows(TStringGrid *grid)
    {
        QStringList out;
        for (int r = 0; r < grid->RowCount(); ++r)
            out << grid->Row(r).join(QLatin1Char('|'));
        return out;
    }

};

const QStringList kMinistryRows{
    "0|姓名|性别|身份证件号|班级|照否|学校标识码",
    "1|张三|男|110101200501011234|一年级1班|否|3100001",
    "2|李四|女|1.10101200502021E+17|一年级1班|否|3100001",
    "3||男|110101200503031234|一年级2班|否|3100001",
    "4|王䶮|男|11010120050404123X||否|3100001", // a formula whose value the reader cannot give
    "5| 欧阳娜娜 |女||一年级2班|否|3100002",
};

const QStringList kOwnRows{
    "0|姓名|性别|身份证号|班级|照否|学校标识码",
    "1|孙一|男|110101200601011234|二年级1班|否|3100001",
    "2|周二|女||二年级1班|否|3100001",
    "3|吴三|男|110101200603031234|二年级2班|否|3100002",
};

const QString kLongName(127, QChar(u'长')); // 150 characters cut to whole ones within 255 bytes

const QStringList kUniversalRows{
    "0|姓名|性别|身份证号|班级|照否|校标识码",
    "1|郑一|男|110101200701011234|三年级1班|否|3100003",
    "2|冯二|女|110101200702021234|三年级1班|否|3100003",
    "3|" + kLongName + "|男|110101200703031234|三年级2班|否|3100003",
};

} // namespace

TEST_F(ImportTest, MinistryTemplateFillsTheRosterGrid)
{
    for (const char *file : {"roster.xls", "roster.xlsx"}) {
        SCOPED_TRACE(file);
        Open();
        Form1->StringGrid1->SetRowCount(20);
        Form1->StringGrid1->SetCell(1, 12, QStringLiteral("旧"));
        Press(excelopen->Button1, Fixture(QString::fromLatin1(file)));
        // The form stays open while the import runs; the progress window shows.
        EXPECT_TRUE(excelopen->IsShowing());
        EXPECT_TRUE(Form5->IsShowing());
        EXPECT_EQ(ui.lastFileRequest.filter, QStringLiteral("excel2003|*.xls;*.xlsx"));
        Wait();
        EXPECT_EQ(Rows(Form1->StringGrid1), kMinistryRows);
        EXPECT_FALSE(excelopen->IsShowing());
        EXPECT_FALSE(Form5->IsShowing());
        EXPECT_EQ(Form5->ProgressBar1->Position(), 100);
        EXPECT_FALSE(Form5->ProgressBar1->Enabled());
        EXPECT_FALSE(Form1->RosterView);
        EXPECT_EQ(cellbiao.IdCol, 13);
        EXPECT_EQ(cellbiao.ClassCol, 16);
        EXPECT_EQ(cellbiao.SheetName, QStringLiteral("学生基础信息"));
        EXPECT_EQ(ui.Texts(), QStringList{QString()}); // the file dialog only
        Application->DestroyForms();
    }
}

// Names, school codes and other columns that are formulas import the values the file stores.
TEST_F(ImportTest, FormulaColumnsImportTheirValues)
{
    for (const char *file : {"formulas.xls", "formulas.xlsx"}) {
        SCOPED_TRACE(file);
        Open();
        Press(excelopen->Button1, Fixture(QString::fromLatin1(file)));
        Wait();
        EXPECT_EQ(Rows(Form1->StringGrid1), (QStringList{
                                                "0|姓名|性别|身份证件号|班级|照否|学校标识码",
                                                "1|张三|男|110101200501011234|一年级1班|否|3100001",
                                                "2|李四|女|110101200502021234|一年级2班|否|3100002",
                                                "3|WANG|男||一年级2班|否|3100002",
                                            }));
        EXPECT_FALSE(Form5->IsShowing());
        Application->DestroyForms();
    }
}

// A roster that fills its sheet to the last row the format has imports every student and ends
// as a success.
TEST_F(ImportTest, RosterDownToTheSheetsLastRowImportsEveryStudent)
{
    for (const auto &[file, title] : {std::pair{"lastrows.xls", 65530}, std::pair{"lastrows.xlsx", 1048570}}) {
        SCOPED_TRACE(file);
        Open();
        SetGroup(1, QStringLiteral("学生基础信息"), {title, title + 1, 2, 3, 13, 16, 1});
        Press(excelopen->Button5, Fixture(QString::fromLatin1(file)));
        Wait();
        const QStringList rows = Rows(Form1->StringGrid1);
        ASSERT_EQ(rows.size(), 7);
        EXPECT_EQ(rows[0], QStringLiteral("0|姓名|性别|身份证件号|班级|照否|学校标识码"));
        EXPECT_EQ(rows[6], QStringLiteral("6|末行6|女|110101200901000006|九年级1班|否|3100009"));
        EXPECT_FALSE(Form5->IsShowing());
        EXPECT_EQ(Form5->ProgressBar1->Position(), 100);
        EXPECT_FALSE(Form5->ProgressBar1->Enabled());
        Application->DestroyForms();
    }
}

// A roster of more students than one import takes is refused with its reason before any row
// reaches the grid.
TEST_F(ImportTest, RosterOfMoreThanOneHundredThousandStudentsIsRefused)
{
    std::string data = "<row r=\"1\">" + testsupport::InlineCell("A1", "学校标识码")
        + testsupport::InlineCell("B1", "姓名") + "</row>";
    for (int r = 2; r <= 100002; ++r) {
        const std::string n = std::to_string(r);
        data += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>0</v></c><c r=\"B" + n
            + "\" t=\"s\"><v>1</v></c></row>";
    }
    const QString path = dir.filePath(QStringLiteral("many.xlsx"));
    ASSERT_TRUE(testsupport::WriteXlsx(path, {{"学生基础信息", data}}, "<si><t>3100001</t></si><si><t>学生</t></si>"));

    Open();
    const QStringList roster = Rows(Form1->StringGrid1);
    Press(excelopen->Button1, path);
    Wait();
    const QStringList lines = Form5->Label1->Caption().split(QLatin1Char('\r'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], QStringLiteral("名单中的学生超过100000名,无法导入:一次最多导入100000名学生."));
    EXPECT_TRUE(Form5->IsShowing());
    EXPECT_EQ(Form5->ProgressBar1->Position(), 40); // counted to the end
    EXPECT_EQ(Rows(Form1->StringGrid1), roster);
}

TEST_F(ImportTest, OwnTemplateClosesTheFormAtOnceAlsoOnCancel)
{
    Open();
    Press(excelopen->Button3, QString());
    EXPECT_FALSE(excelopen->IsShowing());
    EXPECT_FALSE(Form5->IsShowing());
    EXPECT_EQ(TMyThread::ActiveCount(), 0);

    excelopen->ShowForm();
    Press(excelopen->Button3, Fixture("own.xls"));
    EXPECT_FALSE(excelopen->IsShowing());
    Wait();
    EXPECT_EQ(Rows(Form1->StringGrid1), kOwnRows);
    EXPECT_EQ(cellbiao.IdCol, 5);
    EXPECT_EQ(cellbiao.ClassCol, 4);

    // The ministry button keeps the form open when its dialog is cancelled.
    excelopen->ShowForm();
    Press(excelopen->Button1, QString());
    EXPECT_TRUE(excelopen->IsShowing());
    EXPECT_EQ(TMyThread::ActiveCount(), 0);
}

TEST_F(ImportTest, UniversalGroupsReadTheirOwnSheetAndColumns)
{
    Open();
    // Group 1: names and codes outside columns A and B, a blank row 2, titles in row 3; an
    // empty sheet name reads "Sheet1".
    SetGroup(1, QString(), kUniversal);
    excelopen->StringGrid1->SetCell(2, 3, QStringLiteral("旧预览"));
    Press(excelopen->Button5, Fixture("universal.xls"));
    EXPECT_FALSE(excelopen->IsShowing());
    EXPECT_EQ(excelopen->StringGrid1->RowCount(), 5);
    EXPECT_EQ(excelopen->StringGrid1->Cell(2, 3), QString());
    Wait();
    EXPECT_EQ(cellbiao.SheetName, QStringLiteral("Sheet1"));
    EXPECT_EQ(Rows(Form1->StringGrid1), kUniversalRows);

    // Group 2 alone: unchecking group 1's box checks group 2's.
    excelopen->ShowForm();
    excelopen->CheckBox1->Click();
    ASSERT_TRUE(excelopen->CheckBox2->Checked());
    SetGroup(2, QStringLiteral("学生基础信息"), kMinistry);
    Press(excelopen->Button5, Fixture("roster.xls"));
    Wait();
    EXPECT_EQ(Rows(Form1->StringGrid1), kMinistryRows);

    // Cancelled: the preview is emptied all the same.
    excelopen->ShowForm();
    excelopen->StringGrid1->SetRowCount(9);
    excelopen->StringGrid1->SetCell(1, 1, QStringLiteral("旧"));
    Press(excelopen->Button5, QString());
    EXPECT_EQ(excelopen->StringGrid1->RowCount(), 5);
    EXPECT_EQ(excelopen->StringGrid1->Cell(1, 1), QString());
    EXPECT_FALSE(excelopen->IsShowing());
    EXPECT_EQ(TMyThread::ActiveCount(), 0);
}

TEST_F(ImportTest, SheetNotFoundReadsTheFirstSheetAndNoOldStudentStays)
{
    Open();
    Press(excelopen->Button1, Fixture("roster.xls"));
    Wait();
    ASSERT_EQ(Form1->StringGrid1->RowCount(), 6);

    // The first sheet holds a note in A1 and no student.
    excelopen->ShowForm();
    SetGroup(1, QStringLiteral("没有这张表"), kMinistry);
    Press(excelopen->Button5, Fixture("roster.xls"));
    Wait();
    EXPECT_EQ(Rows(Form1->StringGrid1),
              (QStringList{"0|||||照否|请在第二张表填写学生信息", "||||||"}));
}

TEST_F(ImportTest, TestRunFillsThePreviewAndLeavesTheRoster)
{
    Open();
    const QStringList roster = Rows(Form1->StringGrid1);
    SetGroup(1, QStringLiteral("Sheet1"), kUniversal);
    Form1->Hide();
    Press(excelopen->Button7, Fixture("universal.xls"));
    Wait();
    TStringGrid *preview = excelopen->StringGrid1;
    // Worksheet row r lands in preview row r - 1; the titles in row 0 from column 1. Texts come
    // whole: only the hand-over block cuts them.
    EXPECT_EQ(Rows(preview), (QStringList{"|姓名|性别|身份证号|班级|照否|校标识码", "||||||", "||||||",
                                           "3|郑一|男|110101200701011234|三年级1班|否|3100003",
                                           "4|冯二|女|110101200702021234|三年级1班|否|3100003",
                                           "5|" + QString(150, QChar(u'长')) + "|男|110101200703031234|三年级2班|否|3100003"}));
    EXPECT_TRUE(excelopen->IsShowing());
    EXPECT_FALSE(Form5->IsShowing());
    EXPECT_EQ(Rows(Form1->StringGrid1), roster);
    EXPECT_TRUE(Form1->IsShowing()); // the run brings the main window to the front

    // A second run from row 5 keeps what the first wrote above it.
    excelopen->SpinEdit2->SetValue(5);
    Press(excelopen->Button7, Fixture("universal.xls"));
    Wait();
    EXPECT_EQ(preview->Cell(1, 3), QStringLiteral("郑一"));
    EXPECT_EQ(preview->Cell(1, 4), QStringLiteral("冯二"));
    EXPECT_EQ(preview->RowCount(), 6);
    EXPECT_EQ(Rows(Form1->StringGrid1), roster);
}

TEST_F(ImportTest, NoSpreadsheetApplicationKeepsTheProgressWindowUntilClicked)
{
    Open();
    const QStringList roster = Rows(Form1->StringGrid1);
    ExcelApplication::SimulateCreateFailure(true);
    Press(excelopen->Button1, Fixture("roster.xls"));
    Wait();
    EXPECT_TRUE(Form5->IsShowing());
    EXPECT_EQ(Form5->Label1->Caption(), kNoApplication);
    EXPECT_EQ(Form5->ProgressBar1->Position(), 5);
    EXPECT_TRUE(Form5->ProgressBar1->Enabled());
    EXPECT_GT(Form5->Label1->Height(), 25 * 96 / 120); // both lines show
    EXPECT_EQ(Form5->ClientHeight(), Form5->Label1->Height() + Form5->ProgressBar1->Height() + 12);
    EXPECT_TRUE(excelopen->IsShowing());
    EXPECT_EQ(Rows(Form1->StringGrid1), roster);

    Form5->ProgressBar1->DoMouseDown(mbLeft, 0, 3, 3);
    EXPECT_FALSE(Form5->IsShowing());
    EXPECT_FALSE(Form5->ProgressBar1->Enabled());

    // The lock was released: the next import runs, and the window shows its first text again.
    ExcelApplication::ResetSimulation();
    Press(excelopen->Button1, Fixture("roster.xls"));
    EXPECT_EQ(Form5->Label1->Caption(), QStringLiteral("正在初始化数据,请稍后............"));
    Wait();
    EXPECT_EQ(Rows(Form1->StringGrid1), kMinistryRows);
}

TEST_F(ImportTest, ApplicationThatStopsAnsweringKeepsTheRowsDelivered)
{
    Open();
    // Open, the sheet search over two sheets, the used range, counting (12 reads), the title
    // row (5) and two students (10): 35 calls answered.
    ExcelApplication::SimulateStopAnsweringAfter(35);
    Press(excelopen->Button1, Fixture("roster.xls"));
    Wait();
    EXPECT_EQ(Rows(Form1->StringGrid1), kMinistryRows.mid(0, 3));
    EXPECT_TRUE(Form5->IsShowing());
    EXPECT_EQ(Form5->Label1->Caption(), kNoApplication);
    EXPECT_EQ(Form5->ProgressBar1->Position(), static_cast<int>(3.0 / 7 * 100 * 0.6) + 40);
    EXPECT_TRUE(excelopen->IsShowing());
    // No "CloseMapping" came: the next import's "OpenFileMapping" takes the block anew.
    EXPECT_TRUE(Form1->RosterView);
    ExcelApplication::ResetSimulation();
    Press(excelopen->Button3, Fixture("own.xls"));
    Wait();
    EXPECT_EQ(Rows(Form1->StringGrid1), kOwnRows);
    EXPECT_FALSE(Form1->RosterView);
}

TEST_F(ImportTest, FailuresWithTheApplicationAnsweringAreShownAfterTheCleanUp)
{
    struct Case {
        const char *file;
        Mapping mapping;
        const char *reason; // part of the second line
        int bar;            // where the run stood
    } cases[] = {
        {"notaworkbook.xls", kMinistry, "不是excel工作簿", 10},
        {"corrupt.xls", kMinistry, "", 10},
        {"truncated.xls", kMinistry, "", 10},
        {"truncated.xlsx", kMinistry, "", 10},
        {"encrypted.xls", kMinistry, "已加密", 10},
        {"missing.xls", kMinistry, "文件不存在", 10},
        {"roster.xls", {1, 2, 0, 3, 13, 16, 1}, "单元格地址无效(第2行,第0列)", 20},
        // Counting stopped at row 7 of 9, at bar 20 + 7/9 of 20.
        {"roster.xls", {0, 2, 2, 3, 13, 16, 1}, "单元格地址无效(第0行,第2列)", 35},
    };
    Open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        excelopen->ShowForm();
        SetGroup(1, QStringLiteral("学生基础信息"), c.mapping);
        const QString path = Fixture(QString::fromLatin1(c.file));
        Press(excelopen->Button5, path);
        Wait();
        const QStringList lines = Form5->Label1->Caption().split(QLatin1Char('\r'));
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[0], QStringLiteral("导入失败！文件:") + path);
        EXPECT_TRUE(lines[1].contains(QString::fromUtf8(c.reason))) << lines[1].toStdString();
        EXPECT_EQ(lines[2], QStringLiteral("请单击进度条退出进程。"));
        EXPECT_TRUE(Form5->IsShowing());
        EXPECT_TRUE(Form5->ProgressBar1->Enabled());
        EXPECT_EQ(Form5->ProgressBar1->Position(), c.bar);
        EXPECT_EQ(Form5->ClientHeight(), Form5->Label1->Height() + Form5->ProgressBar1->Height() + 12);
        EXPECT_FALSE(Form1->RosterView); // the clean-up ran to its end
        Form5->DoMouseDown(mbLeft, 0, 2, 2);
        EXPECT_FALSE(Form5->IsShowing());
    }
    // The title row of 0 failed after counting and before anything was delivered; the
    // column of 0 already while counting. Nothing reached the grid.
    EXPECT_EQ(Form1->StringGrid1->RowCount(), 20);
}

TEST_F(ImportTest, QueuedImportsRunOneAfterAnotherInTheOrderStarted)
{
    Open();
    SetGroup(1, QStringLiteral("Sheet1"), kUniversal);
    // None can get far before all three are started: each step on a window waits for this thread.
    Press(excelopen->Button1, Fixture("roster.xls"));
    Press(excelopen->Button7, Fixture("universal.xls"));
    Press(excelopen->Button3, Fixture("own.xls"));
    EXPECT_EQ(TMyThread::ActiveCount(), 3);
    Wait();
    EXPECT_EQ(Rows(Form1->StringGrid1), kOwnRows);
    EXPECT_EQ(excelopen->StringGrid1->Cell(1, 3), QStringLiteral("郑一"));
    EXPECT_FALSE(Form5->IsShowing());
    EXPECT_FALSE(excelopen->IsShowing());
}

TEST_F(ImportTest, ExitDuringImportsStopsAndJoinsTheWorkers)
{
    // Exit before any run got to a window: the first waits in its first step on a window, the
    // others wait for the lock.
    Open();
    for (int i = 0; i < 3; ++i)
        Press(excelopen->Button1, Fixture("roster.xls"));
    QThread::msleep(20);
    EXPECT_EQ(TMyThread::ActiveCount(), 3);
    Application->DestroyForms();
    EXPECT_EQ(TMyThread::ActiveCount(), 0);
    EXPECT_EQ(ImportCriticalSection, nullptr);
    EXPECT_EQ(Form1, nullptr);

    // Exit once the runs are under way.
    Open();
    for (int i = 0; i < 3; ++i)
        Press(excelopen->Button1, Fixture("roster.xls"));
    ASSERT_TRUE(testsupport::PumpUntil([] { return TMyThread::ActiveCount() < 3; }));
    Application->DestroyForms();
    EXPECT_EQ(TMyThread::ActiveCount(), 0);
    EXPECT_EQ(ImportCriticalSection, nullptr);
}

// The program's exit stops a run that is reading a large workbook, inside the read: the exit
// does not wait for the read, and no row reaches the roster.
TEST_F(ImportTest, ExitDuringALongReadStopsTheRead)
{
    std::string data;
    data.reserve(40u << 20);
    for (int r = 1; r <= 400000; ++r) {
        const std::string n = std::to_string(r);
        data += "<row r=\"" + n + "\">" + testsupport::InlineCell("A" + n, "3100001")
            + testsupport::InlineCell("B" + n, "学生" + n) + "</row>";
    }
    const QString path = dir.filePath(QStringLiteral("long.xlsx"));
    ASSERT_TRUE(testsupport::WriteXlsx(path, {{"学生基础信息", data}}, std::string(), true));
    data = std::string();

    Open();
    const QStringList roster = Rows(Form1->StringGrid1);
    Press(excelopen->Button1, path);
    // The bar reaches 10 right before the workbook is opened.
    ASSERT_TRUE(testsupport::PumpUntil([] { return Form5->ProgressBar1->Position() == 10; }));
    QElapsedTimer clock;
    clock.start();
    TMyThread::StopAll();
    EXPECT_LT(clock.elapsed(), 2000); // a stop that waited for the whole sheet would take far longer
    EXPECT_EQ(TMyThread::ActiveCount(), 0);
    EXPECT_EQ(Rows(Form1->StringGrid1), roster);
    Application->DestroyForms();
    EXPECT_EQ(ImportCriticalSection, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Settings and the group switch

TEST_F(ImportTest, SettingsAreSavedAndShownAgain)
{
    Open();
    SetGroup(1, QStringLiteral("一班"), {11, 12, 13, 14, 15, 16, 17});
    SetGroup(2, QStringLiteral("二班"), {21, 22, 23, 24, 25, 26, -27});
    excelopen->Button8->Click();
    excelopen->Button6->Click();
    EXPECT_FALSE(excelopen->IsShowing());
    SetGroup(1, QStringLiteral("x"), {1, 1, 1, 1, 1, 1, 1});
    SetGroup(2, QStringLiteral("y"), {1, 1, 1, 1, 1, 1, 1});
    excelopen->ShowForm();
    EXPECT_EQ(excelopen->Edit7->Text(), QStringLiteral("一班"));
    EXPECT_EQ(excelopen->Edit8->Text(), QStringLiteral("二班"));
    EXPECT_EQ(excelopen->SpinEdit5->Value(), 15);
    EXPECT_EQ(excelopen->SpinEdit14->Value(), -27);
    EXPECT_EQ(ui.records.size(), 0);

    TIniFile ini(IniPath());
    const QString s = QStringLiteral("DLL信息");
    EXPECT_EQ(ini.ReadString(s, "ex.checkbox1.checked", "x"), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(s, "ex.checkbox2.checked", "x"), QStringLiteral("0"));
    EXPECT_EQ(ini.ReadString(s, "ex.Edit8.Text", "x"), QStringLiteral("二班"));
    EXPECT_EQ(ini.ReadString(s, "ex.SpinEdit1.Value", "x"), QStringLiteral("11"));
    EXPECT_EQ(ini.ReadString(s, "ex.SpinEdit12.Value", "x"), QStringLiteral("25"));
}

TEST_F(ImportTest, MissingSettingsFileGivesTheDefaultsAndAMessageAtEveryShow)
{
    Open();
    excelopen->Close();
    SetGroup(1, QStringLiteral("x"), {9, 9, 9, 9, 9, 9, 9});
    ASSERT_TRUE(QFile::remove(IniPath()));
    for (int show = 0; show < 2; ++show) {
        ui.Clear();
        excelopen->ShowForm();
        EXPECT_EQ(ui.Texts("message"), QStringList{QStringLiteral("存盘文件丢失,系统将恢复初始值.")});
        EXPECT_EQ(excelopen->Edit7->Text(), QStringLiteral("学生基础信息"));
        const int expected[7] = {1, 2, 2, 3, 5, 4, 1};
        TSpinEdit *spins[7] = {excelopen->SpinEdit1, excelopen->SpinEdit2, excelopen->SpinEdit3, excelopen->SpinEdit4,
                               excelopen->SpinEdit5, excelopen->SpinEdit6, excelopen->SpinEdit7};
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(spins[i]->Value(), expected[i]) << i;
        EXPECT_FALSE(QFile::exists(IniPath()));
        excelopen->Close();
    }
}

TEST_F(ImportTest, GroupSwitchKeepsOneGroupActive)
{
    Open();
    auto state = [] {
        return QString::fromLatin1("%1%2 %3%4")
            .arg(int(excelopen->CheckBox1->Checked()))
            .arg(int(excelopen->CheckBox2->Checked()))
            .arg(int(excelopen->GroupBox1->Enabled()))
            .arg(int(excelopen->GroupBox2->Enabled()));
    };
    EXPECT_EQ(state(), QStringLiteral("10 10"));
    excelopen->CheckBox1->Click(); // the operator unchecks group 1
    EXPECT_EQ(state(), QStringLiteral("01 01"));
    excelopen->CheckBox2->Click();
    EXPECT_EQ(state(), QStringLiteral("10 10"));

    // Stored states loaded over the current one: every change runs its rule.
    struct Case {
        bool groupTwoActive;
        bool stored1, stored2;
        const char *expected;
    } cases[] = {
        {false, false, true, "01 01"},
        {true, true, false, "01 01"}, // group 1 stored, but group 2 stays active
        {false, true, false, "10 10"},
        {true, false, true, "01 01"},
    };
    for (const Case &c : cases) {
        excelopen->Close();
        if (excelopen->CheckBox2->Checked() != c.groupTwoActive)
            (c.groupTwoActive ? excelopen->CheckBox1 : excelopen->CheckBox2)->Click();
        TIniFile ini(IniPath());
        ini.WriteBool(QStringLiteral("DLL信息"), "ex.checkbox1.checked", c.stored1);
        ini.WriteBool(QStringLiteral("DLL信息"), "ex.checkbox2.checked", c.stored2);
        excelopen->ShowForm();
        EXPECT_EQ(state(), QString::fromLatin1(c.expected)) << c.groupTwoActive << c.stored1 << c.stored2;
    }
}

TEST_F(ImportTest, FormDesign)
{
    Open();
    EXPECT_EQ(excelopen->Caption(), QStringLiteral("导入信息表"));
    EXPECT_EQ(excelopen->RzPageControl1->PageCount(), 3);
    EXPECT_EQ(excelopen->RzPageControl1->ActivePage(), excelopen->TabSheet1);
    EXPECT_EQ(excelopen->TabSheet3->Caption(), QStringLiteral("万能导入"));
    EXPECT_EQ(excelopen->Image1->Picture().size(), QSize(1664, 443));
    EXPECT_EQ(excelopen->StringGrid1->ColCount(), 7);
    // Design widths scale with the screen's resolution; the identity number's column is as wide
    // as an 18-digit number needs in the grid's font.
    EXPECT_EQ(excelopen->StringGrid1->ColWidth(4), static_cast<int>(std::nearbyint(90 * ScreenDpi() / 120.0)));
    const QFontMetrics fm(excelopen->StringGrid1->View()->font());
    EXPECT_EQ(excelopen->StringGrid1->ColWidth(3),
              std::max(static_cast<int>(std::nearbyint(103 * ScreenDpi() / 120.0)),
                       fm.horizontalAdvance(QStringLiteral("44010320100901123X")) + 4));
    EXPECT_EQ(excelopen->SpinEdit3->MinValue(), excelopen->SpinEdit3->MaxValue()); // no bounds
    excelopen->SpinEdit3->SetValue(-5);
    EXPECT_EQ(excelopen->SpinEdit3->Value(), -5);
    EXPECT_EQ(Form5->Label1->Caption(), QStringLiteral("正在初始化数据,请稍后............"));
}
