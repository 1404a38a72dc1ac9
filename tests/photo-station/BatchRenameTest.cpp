// The batch copy-rename window: names by pattern or roster, the lists, overwrites, failed copies.
#include "TestSupport.h"
#include "GridInput.h"
#include "KameritFixture.h"

#include <QDir>
#include <QFile>
#include <QTimer>



using namespace vcl;
using testsupport::GridColumn;

using testsupport::FileBytes;
using testsupport::WriteFileBytes;

namespace {

// Builds n bytes where byte i is seed + 7*i, wrapping within char. For example, Bytes(3, 'a')
// gives 'a', 'h', 'o'. Each source gets its own length and seed, so a copy that lands on the wrong
// target shows up as a content mismatch.
QByteArray Bytes(int n, char seed)
{
    // Qt::Uninitialized skips the fill because the loop writes every byte. For n of 0 the loop
    // never runs and the array is empty.
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = static_cast<char>(seed + i * 7);
    return b;
}

} // namespace

// Each test gets fresh, empty src and dst folders under the fixture's dir, built only after the
// base setup and Create() have run.
class BatchRenameTest : public KameritTest {
protected:
    void SetUp() override
    {
        KameritTest::SetUp();
        Create();
        src = dir.filePath(QStringLiteral("src"));
        dst = dir.filePath(QStringLiteral("dst"));
        // Both folders must exist before any run: DstFiles lists dst, and the copy tests expect an
        // empty dst at the start.
        QDir().mkpath(src);
        QDir().mkpath(dst);
    }

    // Source files with the given names and contents; the source list holds them in this order.
    void Sources(const QStringList &names)
    {
        // Row 0 is the title row, so N names need N + 1 rows. File i gets Bytes(100 + i, 'a' + i).
        // The first is 100 bytes seeded 'a'; the fifth is 104 bytes seeded 'e', which is the 104
        // that RunCopiesAndCountsRows expects in the label.
        TStringGrid *g = Form9->StringGrid1;
        g->SetRowCount(static_cast<int>(names.size()) + 1);
        for (int i = 0; i < names.size(); ++i) {
            WriteFileBytes(src + "/" + names[i], Bytes(100 + i, char('a' + i)));
            g->SetRow(i + 1, {QString::number(i + 1), names[i], src + "/"});
        }
        // Both folder fields end in '/', and the tests build every expected path by appending a
        // name to them.
        Form9->Edit1->SetText(src + "/");
        Form9->Edit2->SetText(dst + "/");
    }

    void Targets(const QStringList &names)
    {
        // The third column stays empty here; a run writes each row's problem text into it.
        TStringGrid *g = Form9->StringGrid2;
        g->SetRowCount(static_cast<int>(names.size()) + 1);
        for (int i = 0; i < names.size(); ++i)
            g->SetRow(i + 1, {QString::number(i + 1), names[i], QString()});
    }

    // Hidden files are included and the list is sorted by name, so comparisons with expected lists
    // are order-stable and a stray dotfile would be noticed.
    QStringList DstFiles() const { return QDir(dst).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QString src, dst;
};

TEST_F(BatchRenameTest, PatternNames)
{
    // Rules the table pins down: only the last '*' takes the number, and a pattern without '*'
    // gives the number alone. The extension comes from the first source row only and keeps its
    // case, so "other.gif" and "third" also get ".JPG". A non-empty Edit4 replaces the extension
    // with a dot added in front, so ".jpg" yields "..jpg". Zero digits means no padding. Start
    // 1000 with 3 digits is not cut. Without padding, 9 counts on to 10 and 11.
    struct Case {
        const char *pattern;
        int start, digits;
        bool pad;
        const char *edit4, *firstSource;
        QStringList expected;
    } cases[] = {
        {"FILE*", 1, 3, true, "", "x.JPG", {"FILE001.JPG", "FILE002.JPG", "FILE003.JPG"}},
        {"file*name", 1, 3, true, "", "a.b.jpg", {"file001name.jpg", "file002name.jpg", "file003name.jpg"}},
        {"NOSTAR", 1, 3, true, "", "x.jpg", {"001.jpg", "002.jpg", "003.jpg"}},
        {"a*b*c", 1, 3, true, "", "x.jpg", {"a*b001c.jpg", "a*b002c.jpg", "a*b003c.jpg"}},
        {"学生*号", 1, 3, true, "", "照片.jpg", {"学生001号.jpg", "学生002号.jpg", "学生003号.jpg"}},
        {"FILE*", 9, 3, false, "", "x", {"FILE9", "FILE10", "FILE11"}},
        {"FILE*", 1000, 3, true, "", "x", {"FILE1000", "FILE1001", "FILE1002"}},
        {"FILE*", 1, 0, true, ".jpg", "x.png", {"FILE1..jpg", "FILE2..jpg", "FILE3..jpg"}},
        {"FILE*", 1, 3, true, "bmp", "x.png", {"FILE001.bmp", "FILE002.bmp", "FILE003.bmp"}},
    };
    // CheckBox2 switches to pattern mode; ModePairFollowsProgramChanges shows it unchecks
    // CheckBox3 and enables the pattern fields.
    Form9->CheckBox2->SetChecked(true);
    for (const Case &c : cases) {
        TStringGrid *g = Form9->StringGrid1;
        g->SetRowCount(4);
        g->SetRow(1, {"1", QString::fromUtf8(c.firstSource)});
        g->SetRow(2, {"2", "other.gif"});
        g->SetRow(3, {"3", "third"});
        // The target list starts at nine rows with a stale problem cell. Generating shrinks it to
        // the three source rows, renumbers column 0 and clears the problem column.
        Form9->StringGrid2->SetRowCount(9);
        Form9->StringGrid2->SetCell(2, 1, "old");
        Form9->Edit3->SetText(QString::fromUtf8(c.pattern));
        Form9->SpinEdit1->SetValue(c.start);
        Form9->SpinEdit3->SetValue(c.digits);
        Form9->CheckBox1->SetChecked(c.pad);
        Form9->Edit4->SetText(QString::fromUtf8(c.edit4));
        Form9->Button3->Click();
        EXPECT_EQ(GridColumn(*Form9->StringGrid2, 1), c.expected) << c.pattern;
        EXPECT_EQ(GridColumn(*Form9->StringGrid2, 0), QStringList({"1", "2", "3"}));
        EXPECT_EQ(GridColumn(*Form9->StringGrid2, 2), QStringList({"", "", ""}));
        // Both title cells are written again on each generation.
        EXPECT_EQ(Form9->StringGrid2->Cell(1, 0), QStringLiteral("新文件的名字"));
        EXPECT_EQ(Form9->StringGrid2->Cell(2, 0), QStringLiteral("出错的文件"));
    }
    // A huge digit count gives an overlong name, without building it to its full width.
    Form9->SpinEdit3->SetValue(2000000000);
    Form9->CheckBox1->SetChecked(true);
    Form9->Button3->Click();
    // The last case's pattern, start and Edit4 are still in effect; only the digit count and
    // padding change.
    EXPECT_LT(Form9->StringGrid2->Cell(1, 1).size(), 300);
}

// In roster mode the names come from the grid of Form1. An ID in column 3 gives "<ID>.jpg";
// without one the name is "<column 6>_<column 4>_<name>.jpg". A blank row therefore gives
// "__.jpg". Column 0 of the targets takes the roster name.
TEST_F(BatchRenameTest, RosterNames)
{
    TStringGrid *roster = Form1->StringGrid1;
    roster->SetRowCount(4);
    roster->SetRow(1, {"1", "张三", "男", "110101200001011234", "三年级1班", "", "S01"});
    roster->SetRow(2, {"2", "李四", "女", "", "三年级2班", "", "S01"});
    roster->SetRow(3, {"3", "", "", "", "", "", ""});
    // Roster mode is the default state, so no checkbox has to be set here.
    ASSERT_TRUE(Form9->CheckBox3->Checked());
    Form9->StringGrid2->SetRowCount(2);
    Form9->StringGrid2->SetCell(2, 1, "kept");
    Form9->Button3->Click();
    EXPECT_EQ(GridColumn(*Form9->StringGrid2, 0), QStringList({"张三", "李四", ""}));
    EXPECT_EQ(GridColumn(*Form9->StringGrid2, 1),
              QStringList({"110101200001011234.jpg", "S01_三年级2班_李四.jpg", "__.jpg"}));
    // Unlike pattern mode, roster generation leaves the existing problem cell as it was.
    EXPECT_EQ(Form9->StringGrid2->Cell(2, 1), QStringLiteral("kept"));
}

TEST_F(BatchRenameTest, ModePairFollowsProgramChanges)
{
    // The pattern field starts disabled because roster mode is on.
    EXPECT_FALSE(Form9->Edit3->Enabled());
    Form9->CheckBox2->SetChecked(true); // as the settings restore does
    EXPECT_FALSE(Form9->CheckBox3->Checked());
    for (TControl *c : std::initializer_list<TControl *>{Form9->Edit3, Form9->CheckBox1, Form9->SpinEdit3,
                                                          Form9->SpinEdit1, Form9->Edit4})
        EXPECT_TRUE(c->Enabled());
    // The two checkboxes are always kept opposite, whichever one is changed, and the pattern
    // controls follow the one that ends up checked.
    Form9->CheckBox2->SetChecked(false);
    EXPECT_TRUE(Form9->CheckBox3->Checked());
    EXPECT_FALSE(Form9->SpinEdit1->Enabled());
    Form9->CheckBox3->SetChecked(false);
    EXPECT_TRUE(Form9->CheckBox2->Checked());
    EXPECT_TRUE(Form9->Edit4->Enabled());
    Form9->CheckBox3->SetChecked(true);
    EXPECT_FALSE(Form9->CheckBox2->Checked());
    // After the form is shown, the pattern field still matches roster mode.
    Form9->ShowForm();
    EXPECT_FALSE(Form9->Edit3->Enabled());
}

// ui.files queues one answer for the file dialog; the second click finds none and acts as a
// cancel.
TEST_F(BatchRenameTest, ImportFillsAndSortsTheSourceList)
{
    Form9->StringGrid1->SetRowCount(11);
    Form9->StringGrid1->SetCell(1, 10, "stale");
    ui.files.push_back({src + "/c.jpg", src + "/a.JPG", src + "/B.jpg"});
    Form9->Button1->Click();
    EXPECT_TRUE(ui.lastFileRequest.multiSelect);
    EXPECT_EQ(ui.lastFileRequest.filter, QStringLiteral("jpeg|*.jpg|bmp|*.bmp|all|*.*"));
    EXPECT_EQ(Form9->Edit1->Text(), src + "/");
    // Eleven rows shrink to four, which drops the stale row 10.
    EXPECT_EQ(Form9->StringGrid1->RowCount(), 4);
    // The sort ignores case. Column 0 keeps the numbers from the pick order, so c.jpg, picked
    // first, carries "1" to the end.
    EXPECT_EQ(GridColumn(*Form9->StringGrid1, 1), QStringList({"a.JPG", "B.jpg", "c.jpg"}));
    EXPECT_EQ(GridColumn(*Form9->StringGrid1, 0), QStringList({"2", "3", "1"}));
    EXPECT_EQ(GridColumn(*Form9->StringGrid1, 2), QStringList({src + "/", src + "/", src + "/"}));
    EXPECT_EQ(Form9->StringGrid1->Cell(1, 0), QStringLiteral("打开的图像文件(点击排序)"));
    EXPECT_EQ(Form9->StringGrid1->CurrentRow(), 1);
    // Cancelled: nothing changes.
    Form9->Button1->Click();
    EXPECT_EQ(Form9->StringGrid1->RowCount(), 4);
}

TEST_F(BatchRenameTest, TargetFolderFromThePicker)
{
    // Answers are queued in order. A chosen folder gets a trailing '/' unless it already ends in
    // one, as with "/". An empty choice clears Edit2 and shows the warning.
    ui.folders = {dst, "/", ""};
    Form9->Button6->Click();
    EXPECT_EQ(Form9->Edit2->Text(), dst + "/");
    Form9->Button6->Click();
    EXPECT_EQ(Form9->Edit2->Text(), QStringLiteral("/"));
    Form9->Button6->Click();
    EXPECT_EQ(Form9->Edit2->Text(), QString());
    EXPECT_EQ(ui.Texts("message"), QStringList({"警告！\r\r    你没有选取任何目录！"}));
}

TEST_F(BatchRenameTest, MenusAndTitleSort)
{
    using testsupport::GridClickCell;
    using testsupport::GridClick;
    Form9->ShowForm();
    TStringGrid *g = Form9->StringGrid1;
    Sources({"c.jpg", "a.jpg", "b.jpg"});
    int popups = 0;
    // OnPopup counts how many times the row menu actually opens.
    Form9->PopupMenu1->OnPopup = [&](TObject *) { ++popups; };
    // A click below the title row does not sort; on the title of column 1 it does.
    GridClickCell(g, Qt::LeftButton, 1, 2);
    EXPECT_EQ(GridColumn(*g, 1), QStringList({"c.jpg", "a.jpg", "b.jpg"}));
    GridClickCell(g, Qt::LeftButton, 1, 0);
    EXPECT_EQ(GridColumn(*g, 1), QStringList({"a.jpg", "b.jpg", "c.jpg"}));
    // Column 0 travels with its row. Sorting on a column where every value is equal then leaves
    // the order as it was.
    EXPECT_EQ(GridColumn(*g, 0), QStringList({"2", "3", "1"}));
    EXPECT_EQ(g->CurrentRow(), 1);
    // The folder column is the same everywhere: the order stays.
    GridClickCell(g, Qt::LeftButton, 2, 0);
    EXPECT_EQ(GridColumn(*g, 0), QStringList({"2", "3", "1"}));

    // Widening a column by its title border sorts nothing.
    Sources({"c.jpg", "a.jpg", "b.jpg"});
    const int width1 = g->ColWidth(1);
    const QRect title1 = g->CellRect(1, 0);
    // The drag starts just right of title 1's right edge, on the column border, and moves 30
    // pixels.
    testsupport::GridDrag(g, QPoint(title1.right() + 1, title1.center().y()),
                          QPoint(title1.right() + 31, title1.center().y()));
    EXPECT_EQ(g->ColWidth(1), width1 + 30);
    EXPECT_EQ(GridColumn(*g, 1), QStringList({"c.jpg", "a.jpg", "b.jpg"}));

    // Right-click on row 2: insert there, then delete it again.
    GridClickCell(g, Qt::RightButton, 1, 2);
    testsupport::ClosePopups();
    EXPECT_EQ(popups, 1);
    // A right-click records the row in ClickedRow and makes it current; N1 inserts an empty row
    // there and N2 deletes it.
    EXPECT_EQ(Form9->ClickedRow, 2);
    EXPECT_EQ(g->CurrentRow(), 2);
    Form9->N1->Click();
    EXPECT_EQ(GridColumn(*g, 1), QStringList({"c.jpg", "", "a.jpg", "b.jpg"}));
    GridClickCell(g, Qt::RightButton, 1, 2);
    testsupport::ClosePopups();
    Form9->N2->Click();
    EXPECT_EQ(GridColumn(*g, 1), QStringList({"c.jpg", "a.jpg", "b.jpg"}));
    // The title row and the left button give no menu; a release in the title row sorts,
    // whichever button it is.
    GridClickCell(g, Qt::RightButton, 1, 0);
    GridClickCell(g, Qt::LeftButton, 1, 3);
    // Two popups, from the two right-clicks on data rows; the title-row right-click and the left
    // click added none.
    EXPECT_EQ(popups, 2);
    EXPECT_EQ(GridColumn(*g, 1), QStringList({"a.jpg", "b.jpg", "c.jpg"}));

    // Scrolled to the right, a title sorts by its own column.
    for (int r = 1; r <= 3; ++r)
        g->SetCell(2, r, QStringList({"z/", "x/", "y/"})[r - 1]);
    g->SetCol(1);
    testsupport::GridKey(g, Qt::Key_Right); // the folder column is wider than the list
    ASSERT_EQ(g->LeftCol(), 2);
    GridClickCell(g, Qt::LeftButton, 2, 0);
    EXPECT_EQ(GridColumn(*g, 2), QStringList({"x/", "y/", "z/"}));
    // File names move with their rows: x/ was b.jpg, y/ was c.jpg and z/ was a.jpg.
    EXPECT_EQ(GridColumn(*g, 1), QStringList({"b.jpg", "c.jpg", "a.jpg"}));
    // Also near the title's left edge, where the unscrolled file-name title would be.
    g->SetCell(2, 1, QStringLiteral("zz/"));
    const QRect folder = g->CellRect(2, 0);
    // The click is 3 pixels inside the scrolled folder title and still sorts by the folder column,
    // so "zz/" moves last.
    GridClick(g, Qt::LeftButton, QPoint(folder.left() + 3, folder.center().y()));
    EXPECT_EQ(GridColumn(*g, 2).last(), QStringLiteral("zz/"));

    // The target list has its own menu and no title sort.
    TStringGrid *t = Form9->StringGrid2;
    Targets({"z", "y"});
    GridClickCell(t, Qt::LeftButton, 1, 0);
    EXPECT_EQ(GridColumn(*t, 1), QStringList({"z", "y"}));
    GridClickCell(t, Qt::RightButton, 1, 1);
    testsupport::ClosePopups();
    // MenuItem2 deletes the right-clicked row 1 of the target list.
    Form9->MenuItem2->Click();
    EXPECT_EQ(GridColumn(*t, 1), QStringList({"y"}));
    EXPECT_TRUE(ui.Texts("error").isEmpty());
}

TEST_F(BatchRenameTest, RunChecksListsAndFolder)
{
    Sources({"a.jpg", "b.jpg"});
    Targets({"x.jpg"});
    // The counts differ, which gives the first message. Emptying Edit2 with equal counts gives the
    // second. Neither run copies anything.
    Form9->Button2->Click();
    Form9->Edit2->SetText("");
    Targets({"x.jpg", "y.jpg"});
    Form9->Button2->Click();
    EXPECT_EQ(ui.Texts("message"), QStringList({"源文件列表与目标文件列表个数不一致，请重试！",
                                                 "新命名的文件存在那里?我还不知道呢."}));
    EXPECT_TRUE(DstFiles().isEmpty());
    // No data rows in either list: done at once.
    ui.Clear();
    Form9->Edit2->SetText(dst + "/");
    // With only title rows in both lists, the run reports completion at once.
    Form9->StringGrid1->SetRowCount(1);
    Form9->StringGrid2->SetRowCount(1);
    Form9->Button2->Click();
    EXPECT_EQ(ui.Texts("message"), QStringList({"完成！"}));
}

TEST_F(BatchRenameTest, RunCopiesAndCountsRows)
{
    Sources({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"});
    Targets({"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg"});
    Form9->StringGrid2->SetCell(2, 3, "stale problem");
    std::vector<int> positions;
    int max = -1;
    // The hook runs at the moment the completion message is recorded. By then the bar reads 5 of 5
    // and Button2 is enabled again.
    ui.onRecord = [&](const ScriptedUi::Record &r) {
        if (r.text == QStringLiteral("完成！")) {
            max = Form9->Bar1->Max();
            positions.push_back(Form9->Bar1->Position());
            EXPECT_TRUE(Form9->Button2->Enabled());
        }
    };
    Form9->Button2->Click();
    EXPECT_EQ(max, 5);
    EXPECT_EQ(positions, std::vector<int>({5}));
    EXPECT_EQ(DstFiles(), QStringList({"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg"}));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(FileBytes(dst + "/" + QString::number(i + 1) + ".jpg"), Bytes(100 + i, char('a' + i)));
    EXPECT_EQ(GridColumn(*Form9->StringGrid2, 2), QStringList({"", "", "", "", ""}));
    // The label ends with the last copy's source path and its byte count: e.jpg is 104 bytes.
    EXPECT_EQ(Form9->label3->Caption(), src + "/e.jpg" + "104bytes已经拷贝完成！");
    // The targets did not exist before, so no overwrite question was asked.
    EXPECT_TRUE(ui.Texts("dlg").isEmpty());
}

TEST_F(BatchRenameTest, OverwriteAnswers)
{
    struct Case {
        std::deque<int> answers;
        int questions;
        QList<bool> replaced;
    } cases[] = {
        {{mrNo, mrYes, mrYesToAll}, 3, {false, true, true, true, true}},
        {{mrYes, mrNoToAll}, 2, {true, false, false, false, false}},
        {{mrNo, mrNo, mrNo, mrNo, mrNo}, 5, {false, false, false, false, false}},
        {{mrCancel, mrYes, mrYes, mrYes, mrYes}, 5, {false, true, true, true, true}},
    };
    for (const Case &c : cases) {
        Sources({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"});
        Targets({"1.jpg", "2.JPG", "3.jpg", "4.jpg", "5.jpg"});
        for (int i = 1; i <= 5; ++i)
            WriteFileBytes(dst + "/" + QString::number(i) + ".jpg", "old");
        ui.Clear();
        ui.answers = c.answers;
        Form9->Button2->Click();
        ASSERT_EQ(ui.Texts("dlg").size(), c.questions);
        // The question names the target as the list has it; "2.JPG" is the existing "2.jpg".
        EXPECT_EQ(ui.Texts("dlg").first(), QStringLiteral("1.jpg文件已经存在!!!是否覆盖?"));
        if (c.questions > 1) {
            EXPECT_EQ(ui.Texts("dlg")[1], QStringLiteral("2.JPG文件已经存在!!!是否覆盖?"));
        }
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(FileBytes(dst + "/" + QString::number(i + 1) + ".jpg"),
                      c.replaced[i] ? Bytes(100 + i, char('a' + i)) : QByteArray("old"))
                << "row " << i + 1;
        // Still five files: the list's "2.JPG" went to the existing 2.jpg instead of adding a
        // sixth.
        EXPECT_EQ(DstFiles().size(), 5);
        EXPECT_EQ(ui.Texts("message"), QStringList({"完成！"}));
    }
}

TEST_F(BatchRenameTest, SourcesAreNeverOverwrittenAndNamesStayInTheFolder)
{
    Sources({"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    // Copy inside the source folder: row 1 onto itself, row 2 onto row 3's source, row 3 and
    // row 4 under names that would leave the folder.
    Form9->Edit2->SetText(src + "/");
    // Row 1 targets its own source under another case, and row 2 targets row 3's source. Every
    // source stays as written and no question is asked, even though yes-to-all is queued.
    Targets({"A.JPG", "c.jpg", "../escape.jpg", ""});
    ui.answers = {mrYesToAll};
    Form9->Button2->Click();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(FileBytes(src + "/" + QString(QChar('a' + i)) + ".jpg"), Bytes(100 + i, char('a' + i)));
    // The "../" name is refused before anything is written outside the target folder.
    EXPECT_FALSE(QFile::exists(dir.filePath("escape.jpg")));
    EXPECT_EQ(GridColumn(*Form9->StringGrid2, 2),
              QStringList({"", "目标是源文件,未覆盖", "文件名不合法:../escape.jpg", "文件名不合法:"}));
    EXPECT_TRUE(ui.Texts("dlg").isEmpty());
    EXPECT_EQ(ui.Texts("message"), QStringList({"完成！"}));

    // A link in the target folder is not written through.
    ui.Clear();
    Sources({"a.jpg"});
    const QString outside = dir.filePath("outside.jpg");
    WriteFileBytes(outside, "keep");
    // QFile::link makes a symbolic link in dst that points at a file outside it.
    ASSERT_TRUE(QFile::link(outside, dst + "/link.jpg"));
    Targets({"link.jpg"});
    Form9->Button2->Click();
    EXPECT_EQ(FileBytes(outside), QByteArray("keep"));
    EXPECT_EQ(Form9->StringGrid2->Cell(2, 1), QStringLiteral("目标是链接,未覆盖"));
}

TEST_F(BatchRenameTest, SourcesAreCopiedWhateverTheirNamesOnlyTargetNamesAreChecked)
{
    // Names that are legal here, though the built target names may not hold these characters.
    const QStringList odd = {"a:b.jpg", "c?.jpg", "*d.jpg", "e\"f.jpg", "<g>.jpg", "h|i.jpg", "j\\k.jpg"};
    QStringList targets;
    for (int i = 0; i < odd.size(); ++i)
        targets << QString::number(i + 1) + ".jpg";
    Sources(odd);
    Targets(targets);
    Form9->Button2->Click();
    EXPECT_EQ(DstFiles(), targets);
    for (int i = 0; i < odd.size(); ++i)
        EXPECT_EQ(FileBytes(dst + "/" + targets[i]), Bytes(100 + i, char('a' + i))) << odd[i].toStdString();
    EXPECT_EQ(GridColumn(*Form9->StringGrid2, 2), QStringList(odd.size(), QString()));

    // A source row still names one entry of the source folder; a built name stays plain.
    ui.Clear();
    WriteFileBytes(dir.filePath("outside.jpg"), "outside");
    Sources({"x.jpg", "y.jpg"});
    // The row names a path that climbs out of the source folder. Both it and the target with ':'
    // are refused, nothing is copied and the run still completes.
    Form9->StringGrid1->SetCell(1, 1, "../outside.jpg");
    Targets({"1.jpg", "a:b.jpg"});
    // dst is made empty again, so an empty listing proves nothing new was written.
    QDir(dst).removeRecursively();
    QDir().mkpath(dst);
    Form9->Button2->Click();
    EXPECT_EQ(DstFiles(), QStringList());
    EXPECT_EQ(GridColumn(*Form9->StringGrid2, 2), QStringList({"文件名不合法:../outside.jpg", "文件名不合法:a:b.jpg"}));
    EXPECT_EQ(ui.Texts("message"), QStringList({"完成！"}));
}

TEST_F(BatchRenameTest, IoErrorEndsTheRunAndKeepsEarlierCopies)
{
    Sources({"a.jpg", "b.jpg", "c.jpg"});
    Targets({"1.jpg", "2.jpg", "3.jpg"});
    // b.jpg is removed after the list is built, so row 2's read fails after row 1 is copied.
    QFile::remove(src + "/b.jpg");
    Form9->Button2->Click();
    ASSERT_EQ(ui.Texts("error").size(), 1);
    EXPECT_TRUE(ui.Texts("error").first().contains(src + "/b.jpg"));
    // The failure ends the run: there is no completion message and 3.jpg is never written, but the
    // buttons come back and Running() is false.
    EXPECT_TRUE(ui.Texts("message").isEmpty());
    EXPECT_EQ(DstFiles(), QStringList({"1.jpg"}));
    EXPECT_TRUE(Form9->Button2->Enabled());
    EXPECT_TRUE(Form9->Button1->Enabled());
    EXPECT_FALSE(Form9->Running());

    // A target folder that is a file: nothing can be created.
    ui.Clear();
    WriteFileBytes(dir.filePath("afile"), "x");
    // b.jpg is restored so that the failure can only come from the target folder being a plain
    // file.
    WriteFileBytes(src + "/b.jpg", "b");
    Form9->Edit2->SetText(dir.filePath("afile") + "/");
    Form9->Button2->Click();
    EXPECT_EQ(ui.Texts("error").size(), 1);
    EXPECT_TRUE(Form9->Button2->Enabled());
}

TEST_F(BatchRenameTest, ShortWriteLeavesTheOldTargetAndGoesOn)
{
    Sources({"a.jpg", "b.jpg"});
    Targets({"1.jpg", "2.jpg"});
    WriteFileBytes(src + "/a.jpg", Bytes(6000, 'q'));
    WriteFileBytes(dst + "/1.jpg", "old");
    // Files may grow to 5000 bytes: the second block of the first copy is taken only in part.
    {
        // The limit lasts until the end of the block; without it the test stops here.
        testsupport::FileSizeLimit limit(5000);
        ASSERT_TRUE(limit.Active());
        Form9->Button2->Click();
    }
    // Row 1 is marked and keeps its old contents; row 2 copies whole and the run completes.
    EXPECT_EQ(GridColumn(*Form9->StringGrid2, 2), QStringList({"目标文件有问题！！", ""}));
    EXPECT_EQ(FileBytes(dst + "/1.jpg"), QByteArray("old"));
    EXPECT_EQ(FileBytes(dst + "/2.jpg"), Bytes(101, 'b'));
    EXPECT_EQ(DstFiles(), QStringList({"1.jpg", "2.jpg"}));
    EXPECT_EQ(ui.Texts("message"), QStringList({"完成！"}));
}

TEST_F(BatchRenameTest, CopyIsByteExact)
{
    // The sizes cover empty, one byte, both sides of 2048 and 1 MiB.
    for (int size : {0, 1, 2047, 2048, 2049, 1 << 20}) {
        const QByteArray data = Bytes(size, 's');
        WriteFileBytes(src + "/in", data);
        Form9->label3->SetCaption("note:");
        // problem starts as "x" to show that a successful copy sets it back to empty.
        QString problem = "x";
        Form9->CopyFileBlockwise(src + "/in", dst + "/out", problem);
        EXPECT_EQ(problem, QString());
        EXPECT_EQ(FileBytes(dst + "/out"), data) << size;
        // The byte count is appended to what the label already shows, not written in its place.
        EXPECT_EQ(Form9->label3->Caption(), "note:" + QString::number(size) + "bytes已经拷贝完成！");
    }
}

TEST_F(BatchRenameTest, CancelStopsBeforeTheNextRow)
{
    Form9->ShowForm();
    Sources({"a.jpg", "b.jpg", "c.jpg"});
    Targets({"1.jpg", "2.jpg", "3.jpg"});
    // Runs with the first round of window messages, after row 1.
    QTimer::singleShot(0, [] {
        EXPECT_FALSE(Form9->Button1->Enabled());
        // During a run Button1 is disabled, so this click opens no file dialog, as the empty
        // "file" record shows.
        Form9->Button1->Click(); // no import during a run
        Form9->Button4->Click();
    });
    Form9->Button2->Click();
    EXPECT_EQ(DstFiles(), QStringList({"1.jpg"}));
    EXPECT_FALSE(Form9->IsShowing());
    EXPECT_TRUE(ui.Texts("file").isEmpty());
    EXPECT_EQ(ui.Texts("message"), QStringList({"完成！"}));
    // Button4 closes the form and stops the run before row 2. The bar still ends at the full count
    // of 3, and completion is still reported.
    EXPECT_EQ(Form9->Bar1->Position(), 3);
}

TEST(BatchRenameTextTest, WideRoutines)
{
    // Positions count characters, and WideMid starts at 1. In "照片ab相", start 2 with length 2 gives
    // "片a". A start of 0 acts like 1, a start past the end gives empty, and a length beyond the
    // end is clipped. Zero or negative counts give empty.
    const QString s = QStringLiteral("照片ab相");
    EXPECT_EQ(WideLeft(s, 2), QStringLiteral("照片"));
    EXPECT_EQ(WideLeft(s, 0), QString());
    EXPECT_EQ(WideLeft(s, 9), s);
    EXPECT_EQ(WideRight(s, 3), QStringLiteral("ab相"));
    EXPECT_EQ(WideRight(s, -1), QString());
    EXPECT_EQ(WideRight(s, 5), s);
    EXPECT_EQ(WideMid(s, 2, 2), QStringLiteral("片a"));
    EXPECT_EQ(WideMid(s, 0, 2), QStringLiteral("照片"));
    EXPECT_EQ(WideMid(s, 6, 1), QString());
    EXPECT_EQ(WideMid(s, 4, 99), QStringLiteral("b相"));
    EXPECT_EQ(WideMid(s, 1, 0), QString());
}
