// The naming window: rules built by clicks, saved rules, the options, hostile roster cells.
#include "GridInput.h"
#include "KameritFixture.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QTest>

using namespace vcl;

namespace {

// The mark the naming window puts in row 1 of a rule grid under each column used by that rule.
const QString kTick = QStringLiteral("√");

// The question asked when a rule part's roster column is empty; the column number is 1-based in
// the roster (1 name, 4 class, 6 school). odd appends the "11" that the question carries when the
// check box is unticked and the probe column decides.
QString Question(int column, bool odd = false)
{
    return QStringLiteral("提示:\r第") + QString::number(column) + QStringLiteral("列为空,继续此项操作吗?") +
           (odd ? QStringLiteral("11") : QString());
}

class NamingTest : public KameritTest {
protected:
    // A first start: default rules, separators "_", box ticked, probe column 3.
    void SetUp() override
    {
        KameritTest::SetUp();
        Start();
        ui.Clear();
    }

    // Writes a student into roster row 1 and makes it the current row.
    void Student(const QString &name, const QString &id, const QString &cls, const QString &school)
    {
        // Column 0 holds the row number; then name, sex, number, class, photo flag and school fill
        // roster columns 1 to 6. Rule slots name the same columns minus one (0 name, 2 number, 3
        // class, 5 school).
        Form1->StringGrid1->SetRow(1, {QStringLiteral("1"), name, QStringLiteral("男"), id, cls,
                                       QStringLiteral("否"), school});
        // BuildPhotoName reads the current row, so the row just written is the one named.
        Form1->StringGrid1->SetCurrentRow(1);
    }

    // A real click on a cell of a rule grid.
    static void Click(TStringGrid *grid, int col, int row = 0, TMouseButton button = mbLeft)
    {
        const Qt::MouseButton b = button == mbRight ? Qt::RightButton
                                  : button == mbMiddle ? Qt::MiddleButton
                                                       : Qt::LeftButton;
        // Sends a real mouse event at the cell's position, so the grid's own hit testing and click
        // handler run.
        testsupport::GridClickCell(grid, b, col, row);
    }

    static void ClearRule(NamingSlot *rule)
    {
        // A default NamingSlot is the empty slot, (-1, 0) in Slots.
        for (int i = 0; i < 6; ++i)
            rule[i] = NamingSlot{};
    }

    // Flattens a six-slot rule to (column, order) pairs for whole-array comparison; an empty slot
    // reads as kFree.
    static std::vector<std::pair<int, int>> Slots(const NamingSlot *rule)
    {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i < 6; ++i)
            out.emplace_back(rule[i].col, rule[i].sunxu);
        return out;
    }

    static QString Ticks(TStringGrid *grid)
    {
        QString out;
        // One character per rule-grid column: "x" when row 1 holds the tick. For example, "x..x.."
        // means columns 0 (name) and 3 (class) are in the rule.
        for (int c = 0; c < 6; ++c)
            out += grid->Cell(c, 1) == kTick ? QLatin1Char('x') : QLatin1Char('.');
        return out;
    }

    QString Build()
    {
        // The built name is read back from the main window's Edit1, where BuildPhotoName leaves
        // it; it is empty when the operator declines.
        BuildPhotoName();
        return Form1->Edit1->Text();
    }
};

using P = std::pair<int, int>;
// The empty slot: column -1, order 0.
const P kFree{-1, 0};

} // namespace

// Default rule 1 is the number alone and rule 2 is school, class, name. A present number selects
// rule 1; otherwise rule 2 asks about each empty part in the order school, class, name. Unticked,
// the probe column alone chooses: in "probe 1 present" the name is present, so rule 1 is used, and
// its only part, the number, is empty, giving ".JPG".
TEST_F(NamingTest, DefaultRulesAndTheQuestionsForEmptyRule2Parts)
{
    struct Case {
        const char *what;
        bool ticked;
        int probe;
        const char *name, *id, *cls, *school;
        std::vector<int> answers;
        QString expected;
        QStringList questions;
    } cases[] = {
        {"number present", true, 3, "张三", "110101200001011234", "一班", "S1", {}, "110101200001011234.JPG", {}},
        {"number empty", true, 3, "张三", "", "一班", "S1", {}, "S1_一班_张三.JPG", {}},
        {"class empty, yes", true, 3, "张三", "", "", "S1", {mrYes}, "S1__张三.JPG", {Question(4)}},
        {"class empty, no", true, 3, "张三", "", "", "S1", {mrNo}, "", {Question(4)}},
        {"class empty, closed", true, 3, "张三", "", "", "S1", {mrCancel}, "", {Question(4)}},
        {"name empty, ticked", true, 3, "", "", "一班", "S1", {mrYes}, "S1_一班__.JPG", {Question(1)}},
        {"name empty, probe 3", false, 3, "", "", "一班", "S1", {mrYes}, "S1_一班__.JPG", {Question(1, true)}},
        {"name empty, probe 3, no", false, 3, "", "", "一班", "S1", {mrNo}, "", {Question(1, true)}},
        // The probe column alone decides, even though rule 1's own part is present.
        {"probe 1 empty", false, 1, "", "N1", "一班", "S1", {mrYes}, "S1_一班__.JPG", {Question(1, true)}},
        {"probe 1 present", false, 1, "张三", "", "一班", "S1", {}, ".JPG", {}},
        // A no stops rule 2 at once: no question about the later parts.
        {"two empty, no", true, 3, "", "", "", "S1", {mrNo}, "", {Question(4)}},
        {"all empty, yes", true, 3, "", "", "", "", {mrYes, mrYes, mrYes}, "___.JPG",
         {Question(6), Question(4), Question(1)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Form12->CheckBox1->SetChecked(c.ticked);
        Form12->SpinEdit1->SetValue(c.probe);
        Student(QString::fromUtf8(c.name), QString::fromUtf8(c.id), QString::fromUtf8(c.cls),
                QString::fromUtf8(c.school));
        ui.Clear();
        // Answers are used in order, one per question; mrCancel ends the build like mrNo.
        ui.answers.assign(c.answers.begin(), c.answers.end());
        EXPECT_EQ(Build(), c.expected);
        EXPECT_EQ(ui.Texts(), c.questions);
        // Every recorded text is a dialog, so each question is asked as a yes/no box.
        EXPECT_EQ(ui.Texts("dlg"), c.questions);
    }
}

TEST_F(NamingTest, RulesWithoutPartsAndOtherSeparators)
{
    Student(QStringLiteral("张三"), QString(), QStringLiteral("一班"), QStringLiteral("S1"));
    // Edit2 holds rule 2's separator and Edit1 holds rule 1's; the separator goes only between
    // parts, never before ".JPG".
    Form12->Edit2->SetText(QStringLiteral(" - "));
    EXPECT_EQ(Build(), QStringLiteral("S1 - 一班 - 张三.JPG"));
    Form12->Edit2->SetText(QString());
    EXPECT_EQ(Build(), QStringLiteral("S1一班张三.JPG"));

    // Rule 1 without parts never switches: an empty name and no question.
    ClearRule(Form1->strname1);
    EXPECT_EQ(Build(), QString());
    EXPECT_TRUE(ui.records.isEmpty());

    // Rule 2 without parts: empty as well.
    Form1->strname1[5] = {2, 1};
    ClearRule(Form1->strname2);
    Form1->Edit1->SetText(QStringLiteral("old"));
    EXPECT_EQ(Build(), QString());
    EXPECT_TRUE(ui.records.isEmpty());

    // Two rule-1 parts, the separator between them.
    Form1->strname1[4] = {0, 5};
    // Orders 5 and 6 put the name before the class; the separator sits between them.
    Form1->strname1[5] = {3, 6};
    Form12->Edit1->SetText(QStringLiteral("-"));
    EXPECT_EQ(Build(), QStringLiteral("张三-一班.JPG"));
}

TEST_F(NamingTest, ClicksBuildTheRuleInClickOrder)
{
    ClearRule(Form1->strname1);
    // Shows the naming window; its working copies workname1/workname2 and counters start from the
    // main window's rules.
    Form1->RzBitBtn10->Click();
    ASSERT_TRUE(Form12->IsShowing());
    auto *grid = Form12->StringGrid1;
    EXPECT_EQ(Form12->Label5->Caption(), QString());
    EXPECT_EQ(Ticks(grid), QStringLiteral("......"));
    EXPECT_EQ(grid->Cell(0, 0), QStringLiteral("姓名"));
    EXPECT_EQ(grid->Cell(5, 0), QStringLiteral("校标识码"));

    Click(grid, 0);    // 姓名
    Click(grid, 3, 1); // 班级, on its tick cell
    // Parts are kept packed at the end of the array with order = index + 1. The first click put
    // the name at index 5; the second pushed it to index 4 and put the class at index 5, leaving
    // the counter at 6.
    EXPECT_EQ(Slots(workname1), (std::vector<P>{kFree, kFree, kFree, kFree, {0, 5}, {3, 6}}));
    EXPECT_EQ(clickcount1, 6);
    EXPECT_EQ(Form12->Label5->Caption(), QStringLiteral("姓名_班级.JPG"));
    // Both previews show in blue.
    for (TLabel *preview : {Form12->Label5, Form12->Label8})
        EXPECT_EQ(preview->Widget()->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_EQ(Ticks(grid), QStringLiteral("x..x.."));

    // Clicking a column already in the rule removes it; the remaining parts are repacked to the
    // end.
    Click(grid, 0); // 姓名 again: removed
    EXPECT_EQ(Slots(workname1), (std::vector<P>{kFree, kFree, kFree, kFree, kFree, {3, 6}}));
    EXPECT_EQ(Form12->Label5->Caption(), QStringLiteral("班级.JPG"));
    EXPECT_EQ(Ticks(grid), QStringLiteral("...x.."));

    // Three parts A, B, C; removing A moves B and C up.
    Click(grid, 5);
    Click(grid, 1);
    // Class, school and sex sit at indexes 3 to 5 with orders 4 to 6. Removing the class below
    // repacks school and sex to indexes 4 and 5 with orders 5 and 6.
    EXPECT_EQ(Slots(workname1), (std::vector<P>{kFree, kFree, kFree, {3, 4}, {5, 5}, {1, 6}}));
    EXPECT_EQ(Form12->Label5->Caption(), QStringLiteral("班级_校标识码_姓别.JPG"));
    Click(grid, 3);
    EXPECT_EQ(Slots(workname1), (std::vector<P>{kFree, kFree, kFree, kFree, {5, 5}, {1, 6}}));
    EXPECT_EQ(clickcount1, 6);

    // Removing every part keeps the counter; the next part still lands at index 5.
    Click(grid, 5);
    Click(grid, 1);
    EXPECT_EQ(Form12->Label5->Caption(), QString());
    EXPECT_EQ(clickcount1, 6);
    // With every part removed, the counter stays at 6, so this part still lands at index 5 with
    // order 6.
    Click(grid, 2);
    EXPECT_EQ(Slots(workname1), (std::vector<P>{kFree, kFree, kFree, kFree, kFree, {2, 6}}));

    // Six parts fill every slot.
    for (int c : {0, 1, 3, 4, 5})
        Click(grid, c);
    // A full rule: the earliest part (the number) reaches index 0 with order 1, and the others
    // follow in click order.
    EXPECT_EQ(Slots(workname1), (std::vector<P>{{2, 1}, {0, 2}, {1, 3}, {3, 4}, {4, 5}, {5, 6}}));
    EXPECT_EQ(Form12->Label5->Caption(),
              QStringLiteral("身份证号_姓名_姓别_班级_照否_校标识码.JPG"));

    // The rules themselves change only with 确定.
    EXPECT_EQ(Slots(Form1->strname1), (std::vector<P>(6, kFree)));
    EXPECT_TRUE(ui.records.isEmpty());
}

TEST_F(NamingTest, Rule2GridHasItsOwnSlotsCounterAndPreview)
{
    Form1->RzBitBtn10->Click();
    EXPECT_EQ(Form12->Label5->Caption(), QStringLiteral("身份证号.JPG"));
    // Rule 2's default has three parts at indexes 3 to 5 with orders 1 to 3, and counter 3. One
    // removal repacks them to orders 5 and 6 and sets the counter to 6.
    EXPECT_EQ(Form12->Label8->Caption(), QStringLiteral("校标识码_班级_姓名.JPG"));
    EXPECT_EQ(Ticks(Form12->StringGrid2), QStringLiteral("x..x.x"));
    EXPECT_EQ(clickcount2, 3);
    Form12->Edit2->SetText(QStringLiteral("+"));
    Click(Form12->StringGrid2, 3); // 班级 out
    EXPECT_EQ(Slots(workname2), (std::vector<P>{kFree, kFree, kFree, kFree, {5, 5}, {0, 6}}));
    // The new separator shows at once because the click rebuilds the preview.
    EXPECT_EQ(Form12->Label8->Caption(), QStringLiteral("校标识码+姓名.JPG"));
    EXPECT_EQ(clickcount2, 6);
    // Rule 1's working copy, counter and preview are untouched by edits to rule 2.
    EXPECT_EQ(Slots(workname1), (std::vector<P>{kFree, kFree, kFree, kFree, kFree, {2, 1}}));
    EXPECT_EQ(clickcount1, 1);
    EXPECT_EQ(Form12->Label5->Caption(), QStringLiteral("身份证号.JPG"));
}

TEST_F(NamingTest, OtherButtonsAndClicksBesideTheCellsOnlyRefreshThePreview)
{
    Form1->RzBitBtn10->Click();
    auto *grid = Form12->StringGrid1;
    Click(grid, 0);
    const auto before = Slots(workname1);
    Form12->Edit1->SetText(QStringLiteral("#"));
    // Typing a separator does not refresh the preview by itself; the next click on the grid does.
    EXPECT_EQ(Form12->Label5->Caption(), QStringLiteral("身份证号_姓名.JPG")); // not yet
    // Right and middle clicks, on the title row or the tick row, never add or remove a part.
    for (TMouseButton b : {mbRight, mbMiddle}) {
        Click(grid, 3, 0, b);
        Click(grid, 2, 1, b);
    }
    EXPECT_EQ(Slots(workname1), before);
    EXPECT_EQ(Ticks(grid), QStringLiteral("x.x..."));
    EXPECT_EQ(Form12->Label5->Caption(), QStringLiteral("身份证号#姓名.JPG"));

    // Left click outside the cells: no toggle, but the preview is rebuilt.
    Form12->Edit1->SetText(QStringLiteral("="));
    const QRect last = grid->CellRect(5, 1);
    // A point 10 pixels right of and 3 below the last cell, so it hits no cell.
    testsupport::GridClick(grid, Qt::LeftButton, QPoint(last.right() + 10, last.bottom() + 3));
    EXPECT_EQ(Slots(workname1), before);
    EXPECT_EQ(Form12->Label5->Caption(), QStringLiteral("身份证号=姓名.JPG"));
}

// The operator's rules, set by clicks and saved with "保存设置", come back exactly after a
// restart; only a rule without any part takes the default parts.
TEST_F(NamingTest, SavedRulesSurviveARestart)
{
    // QTest clicks go through the button's widget, so the wiring from a real click to the handler
    // is exercised as well.
    auto press = [](TControl *button) { QTest::mouseClick(button->Widget(), Qt::LeftButton); };
    // Destroying and re-creating the windows reads the settings file back, as a new start would.
    auto restart = [this] {
        Application->DestroyForms();
        Start();
    };
    press(Form1->RzBitBtn10);
    Click(Form12->StringGrid1, 0); // rule 1: 身份证号, 姓名
    Click(Form12->StringGrid2, 3); // rule 2: 校标识码, 姓名
    press(Form12->Button1);
    // Button1 is 确定 on the naming window; Button4 on the main window writes the settings file.
    press(Form1->Button4);
    restart();
    // A saved rule with parts is taken as it stands, without any message.
    EXPECT_TRUE(ui.Texts("message").isEmpty());
    EXPECT_EQ(Slots(Form1->strname1), (std::vector<P>{kFree, kFree, kFree, kFree, {2, 5}, {0, 6}}));
    EXPECT_EQ(Slots(Form1->strname2), (std::vector<P>{kFree, kFree, kFree, kFree, {5, 5}, {0, 6}}));
    EXPECT_EQ(clickcount1, 6);
    EXPECT_EQ(clickcount2, 6);
    Student(QStringLiteral("张三"), QStringLiteral("N1"), QStringLiteral("一班"), QStringLiteral("S1"));
    EXPECT_EQ(Build(), QStringLiteral("N1_张三.JPG"));
    Student(QStringLiteral("张三"), QString(), QStringLiteral("一班"), QStringLiteral("S1"));
    EXPECT_EQ(Build(), QStringLiteral("S1_张三.JPG"));
    press(Form1->RzBitBtn10);
    EXPECT_EQ(Ticks(Form12->StringGrid1), QStringLiteral("x.x..."));
    EXPECT_EQ(Ticks(Form12->StringGrid2), QStringLiteral("x....x"));
    EXPECT_EQ(Form12->Label5->Caption(), QStringLiteral("身份证号_姓名.JPG"));
    press(Form12->Button3);

    // A file whose rule 1 has no part left: rule 1 takes the default, rule 2 stays as saved.
    {
        // The block ends the ini object before restart reads the file.
        TIniFile ini(IniPath());
        for (int n = 0; n < 6; ++n) {
            ini.WriteInteger(QStringLiteral("鼠标参数"), QStringLiteral("strname1[%1].col").arg(n), -1);
            ini.WriteInteger(QStringLiteral("鼠标参数"), QStringLiteral("strname1[%1].sunxu").arg(n), 0);
        }
        // Column 4 with order 0 counts as no part, so rule 1 has none and falls back to its
        // default: the number at index 5 with order 1, counter 1.
        ini.WriteInteger(QStringLiteral("鼠标参数"), "strname1[2].col", 4); // a column without an order
    }
    restart();
    EXPECT_EQ(Slots(Form1->strname1), (std::vector<P>{kFree, kFree, kFree, kFree, kFree, {2, 1}}));
    EXPECT_EQ(Slots(Form1->strname2), (std::vector<P>{kFree, kFree, kFree, kFree, {5, 5}, {0, 6}}));
    EXPECT_EQ(clickcount1, 1);
    EXPECT_EQ(clickcount2, 6);
    Student(QStringLiteral("张三"), QStringLiteral("N1"), QStringLiteral("一班"), QStringLiteral("S1"));
    // Only rule 1 changed: the default number alone names the photo.
    EXPECT_EQ(Build(), QStringLiteral("N1.JPG"));
}

TEST_F(NamingTest, OkCopiesTheWorkingRulesBackCancelKeepsThem)
{
    Student(QStringLiteral("张三"), QStringLiteral("N1"), QStringLiteral("一班"), QStringLiteral("S1"));
    Form1->RzBitBtn10->Click();
    Click(Form12->StringGrid1, 0);
    Click(Form12->StringGrid2, 5); // 校标识码 out of rule 2
    // Button3 is 取消: the working copies are dropped and both rules keep their previous values.
    Form12->Button3->Click();       // 取消
    EXPECT_FALSE(Form12->IsShowing());
    EXPECT_EQ(Slots(Form1->strname1), (std::vector<P>{kFree, kFree, kFree, kFree, kFree, {2, 1}}));
    EXPECT_EQ(Slots(Form1->strname2), (std::vector<P>{kFree, kFree, kFree, {5, 1}, {3, 2}, {0, 3}}));
    EXPECT_EQ(Build(), QStringLiteral("N1.JPG"));

    // The next show re-derives ticks, previews and working copies from the rules.
    Form1->RzBitBtn10->Click();
    // Ticks come from the rule, not from the cancelled clicks: only the number is ticked, while
    // the cancelled edit had also ticked the name.
    EXPECT_EQ(Ticks(Form12->StringGrid1), QStringLiteral("..x..."));
    EXPECT_EQ(Ticks(Form12->StringGrid2), QStringLiteral("x..x.x"));
    EXPECT_EQ(Form12->Label5->Caption(), QStringLiteral("身份证号.JPG"));
    EXPECT_EQ(Slots(workname1), Slots(Form1->strname1));
    // One click adds the column whose tick the cancelled edit had set.
    Click(Form12->StringGrid1, 0);
    EXPECT_EQ(Form12->Label5->Caption(), QStringLiteral("身份证号_姓名.JPG"));
    Form12->Button1->Click(); // 确定
    EXPECT_FALSE(Form12->IsShowing());
    EXPECT_EQ(Slots(Form1->strname1), (std::vector<P>{kFree, kFree, kFree, kFree, {2, 5}, {0, 6}}));
    EXPECT_EQ(Build(), QStringLiteral("N1_张三.JPG"));

    // Saved as the window shows it.
    Form1->Button4->Click();
    TIniFile ini(IniPath());
    // A default of 9 makes a missing key visible as 9 instead of as a plausible value.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("鼠标参数"), "strname1[4].col", 9), 2);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("鼠标参数"), "strname1[5].sunxu", 9), 6);
}

TEST_F(NamingTest, OptionsActAtOnceWhicheverButtonClosesTheWindow)
{
    Student(QStringLiteral("张三"), QString(), QStringLiteral("一班"), QStringLiteral("S1"));
    Form1->RzBitBtn10->Click();
    Form12->Edit2->SetText(QStringLiteral("~"));
    // The separator is read when a name is built, so closing with 取消 still leaves it in effect.
    Form12->Button3->Click();
    EXPECT_EQ(Build(), QStringLiteral("S1~一班~张三.JPG"));

    // Showing the window again while it is open keeps the operator's clicks.
    Form1->RzBitBtn10->Click();
    Click(Form12->StringGrid1, 0);
    // A second show while the window is open does not reset the working copy from the rules.
    Form1->RzBitBtn10->Click();
    EXPECT_EQ(Form12->Label5->Caption(), QStringLiteral("身份证号_姓名.JPG"));
}

TEST_F(NamingTest, TitlesFollowTheRosterGrid)
{
    // Roster row 0 holds the titles; the rule grids and previews copy them into their title rows.
    Form1->StringGrid1->SetRow(0, {QStringLiteral("0"), QStringLiteral("学生姓名"), QStringLiteral("性别"),
                                   QStringLiteral("证件号码"), QStringLiteral("班号"), QStringLiteral("照否"),
                                   QStringLiteral("学校代码")});
    Form1->RzBitBtn10->Click();
    for (auto *grid : {Form12->StringGrid1, Form12->StringGrid2}) {
        EXPECT_EQ(grid->Cell(0, 0), QStringLiteral("学生姓名"));
        EXPECT_EQ(grid->Cell(5, 0), QStringLiteral("学校代码"));
    }
    EXPECT_EQ(Form12->Label5->Caption(), QStringLiteral("证件号码.JPG"));
    EXPECT_EQ(Form12->Label8->Caption(), QStringLiteral("学校代码_班号_学生姓名.JPG"));
}

TEST_F(NamingTest, ProbeColumnBox)
{
    auto *box = Form12->SpinEdit1;
    // Out of range: message, back to 3, focus on the box. The box's own range keeps the operator
    // inside 1 to 6, so widen it to reach the check.
    box->SetMaxValue(10);
    box->SetValue(8);
    EXPECT_EQ(ui.Texts(), QStringList{QStringLiteral("提示:\r\r    请输入1和6之间的数值!")});
    EXPECT_EQ(box->Value(), 3);
    box->SetMaxValue(6);
    ui.Clear();
    // Both ends, 6 and 1, are accepted without a message.
    box->SetValue(6);
    box->SetValue(1);
    EXPECT_TRUE(ui.records.isEmpty());

    // An empty box counts as column 1 (the name), without a message.
    box->SetValue(3);
    auto *line = box->Widget()->findChild<QLineEdit *>();
    ASSERT_NE(line, nullptr);
    // Clearing the embedded line edit leaves the box empty, which the spin value alone cannot
    // produce; ProbeColumn then falls back to 1, the name column.
    line->setText(QString());
    EXPECT_EQ(Form12->ProbeColumn(), 1);
    Form12->CheckBox1->SetChecked(false);
    Student(QString(), QStringLiteral("N1"), QStringLiteral("一班"), QStringLiteral("S1"));
    ui.answers = {mrNo};
    EXPECT_EQ(Build(), QString());
    // Unticked with probe 1 and an empty name, the question is about column 1; answering no leaves
    // no name.
    EXPECT_EQ(ui.Texts(), QStringList{Question(1, true)});
}

// Each id is rule 1's only part, so the built name is the id plus ".JPG".
TEST_F(NamingTest, HostileRosterCellsNeverMakeAValidName)
{
    struct Case {
        QString id;
        bool valid;
    } cases[] = {
        {QStringLiteral("110101200001011234"), true},
        {QStringLiteral("张三 (1)"), true},
        {QStringLiteral(".."), true}, // "...JPG" stays inside the folder
        {QStringLiteral("../x"), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("..\\..\\x"), false},
        {QStringLiteral("/etc/passwd"), false},
        {QStringLiteral("c:x"), false},
        {QStringLiteral("a\nb"), false},
        {QStringLiteral("a*b"), false},
        {QString(300, QLatin1Char('9')), false},
        {QString(84, QChar(0x5F20)), false}, // 252 + 4 bytes in UTF-8
        {QString(83, QChar(0x5F20)), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        Student(QStringLiteral("张三"), c.id, QStringLiteral("一班"), QStringLiteral("S1"));
        ui.Clear();
        const QString name = Build();
        // The name is shown as built even when it is refused; only the checks reject it.
        EXPECT_EQ(name, c.id + QStringLiteral(".JPG")); // shown as built
        EXPECT_EQ(ProposedNameIsValid(), c.valid);
        // CheckProposedName gives the same verdict as ProposedNameIsValid and also reports a
        // refused name in a message that includes it.
        EXPECT_EQ(CheckProposedName(), c.valid);
        EXPECT_EQ(ui.Texts(), c.valid ? QStringList() : QStringList{QStringLiteral("文件名不合法:") + name});
    }

    // Rule 2 cells and typed separators are checked the same way.
    Student(QStringLiteral("x"), QString(), QStringLiteral(".."), QStringLiteral(".."));
    Form12->Edit2->SetText(QStringLiteral("/"));
    // With the number empty, rule 2 joins school "..", class ".." and name "x" with "/", giving a
    // path that climbs out of the folder.
    EXPECT_EQ(Build(), QStringLiteral("../../x.JPG"));
    EXPECT_FALSE(ProposedNameIsValid());
    Form12->Edit2->SetText(QStringLiteral("_"));
    EXPECT_EQ(Build(), QStringLiteral(".._.._x.JPG"));
    EXPECT_TRUE(ProposedNameIsValid());

    // No name at all is left to the save ("文件名为空!!"), not refused here.
    Student(QStringLiteral("x"), QString(), QString(), QStringLiteral("S1"));
    ui.Clear();
    ui.answers = {mrNo};
    EXPECT_EQ(Build(), QString());
    // An empty name passes both checks; the only text shown is the question about the empty class.
    EXPECT_TRUE(ProposedNameIsValid());
    EXPECT_TRUE(CheckProposedName());
    EXPECT_EQ(ui.Texts(), QStringList{Question(4)});
}

TEST_F(NamingTest, DamagedSlotsFromTheSettingsFileAreNoParts)
{
    // Writes a complete settings file first, so the damaged keys below sit among valid values.
    Form1->Button4->Click();
    {
        TIniFile ini(IniPath());
        const QString m = QStringLiteral("鼠标参数");
        // Column 9 is out of range; column -1 carries an order; column 4 has order 0. None of
        // these counts as a part.
        ini.WriteInteger(m, "strname1[3].col", 9);
        ini.WriteInteger(m, "strname1[3].sunxu", 4);
        ini.WriteInteger(m, "strname1[4].col", -1);
        ini.WriteInteger(m, "strname1[4].sunxu", 5);
        ini.WriteInteger(m, "strname2[0].col", 4);
        ini.WriteInteger(m, "strname2[0].sunxu", 0);
    }
    Application->DestroyForms();
    Start();
    ui.Clear();
    Student(QStringLiteral("张三"), QStringLiteral("N1"), QStringLiteral("一班"), QStringLiteral("S1"));
    // Rule 1 is left with no valid part and so takes its default, the number. Rule 2's damaged
    // slot 0 is ignored and its default parts stay.
    EXPECT_EQ(Build(), QStringLiteral("N1.JPG"));
    Form1->RzBitBtn10->Click();
    EXPECT_TRUE(ui.records.isEmpty());
    EXPECT_EQ(Ticks(Form12->StringGrid1), QStringLiteral("..x..."));
    EXPECT_EQ(Ticks(Form12->StringGrid2), QStringLiteral("x..x.x"));
    EXPECT_EQ(Form12->Label5->Caption(), QStringLiteral("身份证号.JPG"));
    EXPECT_EQ(Slots(workname1), (std::vector<P>{kFree, kFree, kFree, kFree, kFree, {2, 1}}));
    Click(Form12->StringGrid1, 4);
    // A click on column 4 is appended after the default part: the number moves to index 4 with
    // order 5.
    EXPECT_EQ(Slots(workname1), (std::vector<P>{kFree, kFree, kFree, kFree, {2, 5}, {4, 6}}));
}

// The naming window alone, created at each screen resolution.
class NamingTestScreens : public KameritTest {};

TEST_F(NamingTestScreens, RuleGridsShowEveryCellAtAnyScreenResolution)
{
    // Windows are created afresh at 96, 120 and 144 dpi. The centre of every cell must map back to
    // that cell, and each cell must lie inside its grid.
    for (int dpi : {96, 120, 144}) {
        // Set before Create, so the windows are laid out for this dpi.
        SetScreenOverride(screenWidth, screenHeight, dpi);
        Create();
        Form12->ShowForm();
        for (auto *grid : {Form12->StringGrid1, Form12->StringGrid2}) {
            for (int c = 0; c < 6; ++c) {
                for (int r = 0; r < 2; ++r) {
                    const QRect rect = grid->CellRect(c, r);
                    int col = -1, row = -1;
                    grid->MouseToCell(rect.center().x(), rect.center().y(), col, row);
                    EXPECT_EQ(col, c) << dpi << " " << c << "," << r;
                    EXPECT_EQ(row, r) << dpi << " " << c << "," << r;
                    EXPECT_GE(rect.top(), 0) << dpi;
                    EXPECT_LE(rect.right(), grid->Width()) << dpi;
                }
            }
        }
        // Destroyed before the next dpi, so Create builds new windows at that resolution.
        Application->DestroyForms();
    }
}
