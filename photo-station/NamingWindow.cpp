// The naming window "命名设置" (TForm12) and the photo name built from the roster by its two rules.
#include "NamingWindow.h"

#include "vcl/Screen.h"
#include "vcl/Ui.h"

#include <QAbstractSpinBox>

#include <algorithm>
#include <cmath>

using namespace vcl;

TForm12 *Form12 = nullptr;
NamingSlot workname1[6];
NamingSlot workname2[6];
// Set from slot 5's order number on show; after any click that leaves a part they hold 6, since
// the last part always sorts to index 5, so a new click's order 7 sorts it behind all others.
int clickcount1 = 0;
int clickcount2 = 0;

namespace {

const QString kTick = QStringLiteral("√");
const QString kExtension = QStringLiteral(".JPG");

// The rule's parts as the titles in row 0 of its grid, each followed by the separator, the one at
// index 5 by ".JPG".
QString Preview(const NamingSlot *rule, const TStringGrid *grid, const QString &separator)
{
    // Only the slot at index 5 gets ".JPG"; after a click the parts sit at the end of the array,
    // so clicks A then B with separator "_" preview as "A_B.JPG".
    QString text;
    for (int i = 0; i < 6; ++i) {
        if (SlotIsPart(rule[i]))
            text += grid->Cell(rule[i].col, 0) + (i < 5 ? separator : kExtension);
    }
    return text;
}

// Row 1 of a rule grid: a tick under every column that is a part of the rule, nothing elsewhere.
void ShowTicks(TStringGrid *grid, const NamingSlot *rule)
{
    // SlotIsPart limits col to 0 to 5, so it can index ticked.
    bool ticked[6] = {};
    for (int i = 0; i < 6; ++i) {
        if (SlotIsPart(rule[i]))
            ticked[rule[i].col] = true;
    }
    // Every column is written, so ticks left from an earlier show are cleared.
    for (int c = 0; c < 6; ++c)
        grid->SetCell(c, 1, ticked[c] ? kTick : QString());
}

} // namespace

TForm12::TForm12(TComponent *owner) : TForm(owner)
{
    SetupWindow(this, "Form12", QStringLiteral("命名设置"), bsDialog, 562, 396, true);
    Panel1 = MakeControl<TPanel>(this, this, "Panel1", 0, 0, 449, 396);
    Panel1->SetAlign(alLeft);
    Panel2 = MakeControl<TPanel>(this, this, "Panel2", 449, 0, 112, 396);
    Panel2->SetAlign(alClient);
    GroupBox1 = MakeControl<TGroupBox>(this, Panel1, "GroupBox1", 4, 4, 441, 210);
    GroupBox1->SetCaption(QStringLiteral("命名法则1"));
    GroupBox2 = MakeControl<TGroupBox>(this, Panel1, "GroupBox2", 4, 220, 441, 170);
    GroupBox2->SetCaption(QStringLiteral("命名法则2"));
    const int widths[6] = {56, 64, 64, 64, 64, 64};
    StringGrid1 = MakeControl<TStringGrid>(this, GroupBox1, "StringGrid1", 8, 22, 425, 56);
    StringGrid2 = MakeControl<TStringGrid>(this, GroupBox2, "StringGrid2", 8, 22, 425, 56);
    // In both grids column c stands for roster column c + 1: row 0 holds its title and row 1 its
    // tick.
    for (TStringGrid *g : {StringGrid1, StringGrid2}) {
        g->SetColCount(6);
        g->SetRowCount(2);
        g->SetFixedCols(0);
        g->SetFixedRows(0);
        for (int c = 0; c < 6; ++c)
            g->SetColWidth(c, widths[c]);
    }
    Label1 = MakeControl<TLabel>(this, GroupBox1, "Label1", 8, 86, 80, 20);
    Label1->SetCaption(QStringLiteral("命名方法:"));
    Label5 = MakeControl<TLabel>(this, GroupBox1, "Label5", 90, 86, 340, 20);
    Label5->Font().SetColor(Qt::blue);
    Label2 = MakeControl<TLabel>(this, GroupBox1, "Label2", 8, 114, 80, 20);
    Label2->SetCaption(QStringLiteral("连接符号："));
    Edit1 = MakeControl<TEdit>(this, GroupBox1, "Edit1", 90, 110, 60, 24);
    Edit1->SetText(QStringLiteral("_"));
    CheckBox1 = MakeControl<TCheckBox>(this, GroupBox1, "CheckBox1", 8, 142, 400, 22);
    CheckBox1->SetCaption(QStringLiteral("只要有一列为空就启用命名法则2"));
    Label3 = MakeControl<TLabel>(this, GroupBox1, "Label3", 8, 176, 60, 20);
    Label3->SetCaption(QStringLiteral("左起第:"));
    SpinEdit1 = MakeControl<TSpinEdit>(this, GroupBox1, "SpinEdit1", 70, 172, 50, 24);
    SpinEdit1->SetMinValue(1);
    SpinEdit1->SetMaxValue(6);
    SpinEdit1->SetValue(1);
    Label4 = MakeControl<TLabel>(this, GroupBox1, "Label4", 124, 176, 200, 20);
    Label4->SetCaption(QStringLiteral("列为空时启用命名法则2"));
    Label6 = MakeControl<TLabel>(this, GroupBox2, "Label6", 8, 86, 80, 20);
    Label6->SetCaption(QStringLiteral("命名方法:"));
    Label8 = MakeControl<TLabel>(this, GroupBox2, "Label8", 90, 86, 340, 20);
    Label8->Font().SetColor(Qt::blue);
    Label7 = MakeControl<TLabel>(this, GroupBox2, "Label7", 8, 114, 80, 20);
    Label7->SetCaption(QStringLiteral("连接符号："));
    Edit2 = MakeControl<TEdit>(this, GroupBox2, "Edit2", 90, 110, 60, 24);
    Edit2->SetText(QStringLiteral("_"));
    Button1 = MakeControl<TButton>(this, Panel2, "Button1", 14, 16, 84, 30);
    Button1->SetCaption(QStringLiteral("确定"));
    Button3 = MakeControl<TButton>(this, Panel2, "Button3", 14, 56, 84, 30);
    Button3->SetCaption(QStringLiteral("取消"));
    Label9 = MakeControl<TLabel>(this, Panel2, "Label9", 14, 100, 90, 260);
    Label9->SetCaption(QStringLiteral(
        "命名法则\r设置方法\r用鼠标点\r击表格,根\r据鼠标点\r击的先后\r顺序进行\r文件名设\r置\r."));
    OnCreate = [this](TObject *s) { FormCreate(s); };
    OnShow = [this](TObject *s) { FormShow(s); };
    StringGrid1->OnMouseDown = [this](TObject *s, TMouseButton b, TShiftState sh, int x, int y) {
        StringGrid1MouseDown(s, b, sh, x, y);
    };
    StringGrid2->OnMouseDown = [this](TObject *s, TMouseButton b, TShiftState sh, int x, int y) {
        StringGrid2MouseDown(s, b, sh, x, y);
    };
    Button1->OnClick = [this](TObject *s) { Button1Click(s); };
    Button3->OnClick = [this](TObject *s) { Button3Click(s); };
    SpinEdit1->OnChange = [this](TObject *s) { SpinEdit1Change(s); };
    // Positions above are at 120 pixels per inch.
    ScaleFromDesign(120);
}

void TForm12::FormCreate(TObject *)
{
    CentreWindow(this);
}

void TForm12::FormShow(TObject *)
{
    for (int c = 0; c < 6; ++c) {
        const QString title = Form1->StringGrid1->Cell(c + 1, 0);
        StringGrid1->SetCell(c, 0, title);
        StringGrid2->SetCell(c, 0, title);
        // The titles are what the operator clicks: each shows whole.
        StringGrid1->SetColSample(c, title);
        StringGrid2->SetColSample(c, title);
    }
    // The previews show the committed rules with the separators as they are typed now.
    Label5->SetCaption(Preview(Form1->strname1, StringGrid1, Edit1->Text()));
    Label8->SetCaption(Preview(Form1->strname2, StringGrid2, Edit2->Text()));
    // Every tick cell is derived from the rules, so no column shows a tick it is not a part of.
    ShowTicks(StringGrid1, Form1->strname1);
    ShowTicks(StringGrid2, Form1->strname2);
    // The rules are chosen by clicks: no cell is shown selected before one.
    StringGrid1->SetSelection({-1, -1, -1, -1});
    StringGrid2->SetSelection({-1, -1, -1, -1});
    for (int i = 0; i < 6; ++i) {
        // A slot that names no roster column or has no order number 1 to 6 (a damaged settings
        // file) starts out free.
        workname1[i] = SlotIsPart(Form1->strname1[i]) ? Form1->strname1[i] : NamingSlot{};
        workname2[i] = SlotIsPart(Form1->strname2[i]) ? Form1->strname2[i] : NamingSlot{};
    }
    // In a rule left by RuleGridMouseDown slot 5 holds the highest order number, so the next click
    // numbers past it.
    clickcount1 = Form1->strname1[5].sunxu;
    clickcount2 = Form1->strname2[5].sunxu;
}

void TForm12::RuleGridMouseDown(TStringGrid *grid, NamingSlot *work, int &counter, TLabel *preview,
                                const QString &separator, TMouseButton button, int x, int y)
{
    // Only a left click changes the rule; any button still renumbers the slots and refreshes the
    // preview.
    if (button == mbLeft) {
        int col = -1, row = -1;
        // The cell is range-checked below, so a click outside the six columns and two rows changes
        // nothing.
        grid->MouseToCell(x, y, col, row);
        // A click on either row toggles the column, decided by whether its tick cell is filled.
        if (col >= 0 && col < 6 && row >= 0 && row < 2) {
            if (!grid->Cell(col, 1).isEmpty()) {
                grid->SetCell(col, 1, QString());
                // Every slot on that column is freed, so a column that appears in more than one
                // slot leaves no part behind.
                for (int i = 0; i < 6; ++i) {
                    if (work[i].col == col)
                        work[i] = NamingSlot{};
                }
            } else {
                // The new part gets the next order number and the first free slot.
                ++counter;
                grid->SetCell(col, 1, kTick);
                for (int i = 0; i < 6; ++i) {
                    if (work[i].col == -1) {
                        work[i] = NamingSlot{col, counter};
                        break;
                    }
                }
            }
        }
    }
    // Free slots (order 0) first, then the parts in the order they were clicked.
    std::stable_sort(work, work + 6, [](const NamingSlot &a, const NamingSlot &b) { return a.sunxu < b.sunxu; });
    // Each part's order becomes its index + 1, so orders stay within 1 to 6 and the last-clicked
    // part lands at index 5. Example: A then B give [free ×4, A 5, B 6]; clicking C gives it 7 in
    // slot 0, the sort yields [free ×3, A, B, C] and the orders become 4, 5, 6.
    for (int k = 0; k < 6; ++k) {
        if (work[k].sunxu != 0) {
            work[k].sunxu = k + 1;
            counter = k + 1;
        }
    }
    preview->SetCaption(Preview(work, grid, separator));
}

void TForm12::StringGrid1MouseDown(TObject *, TMouseButton button, TShiftState, int x, int y)
{
    // Rule 1 works on its own grid, working copy, counter, preview and separator;
    // StringGrid2MouseDown passes the rule-2 set.
    RuleGridMouseDown(StringGrid1, workname1, clickcount1, Label5, Edit1->Text(), button, x, y);
}

void TForm12::StringGrid2MouseDown(TObject *, TMouseButton button, TShiftState, int x, int y)
{
    RuleGridMouseDown(StringGrid2, workname2, clickcount2, Label8, Edit2->Text(), button, x, y);
}

void TForm12::Button1Click(TObject *)
{
    // Only 确定 writes the working copies back; 取消 closes leaving Form1's rules as they were, and
    // the next show reloads the copies.
    std::copy(workname1, workname1 + 6, Form1->strname1);
    std::copy(workname2, workname2 + 6, Form1->strname2);
    Close();
}

void TForm12::Button3Click(TObject *)
{
    Close();
}

int TForm12::ProbeColumn() const
{
    // The spin box keeps its last valid value while its text is empty, so read the text.
    const QString text = static_cast<const QAbstractSpinBox *>(SpinEdit1->Widget())->text().trimmed();
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // Example: "7" gives 7, while "" or "x" give the minimum 1.
    return ok ? value : SpinEdit1->MinValue();
}

void TForm12::SpinEdit1Change(TObject *)
{
    const int value = ProbeColumn();
    // An out-of-range value, e.g. 0 or 9, shows the hint and resets the box to 3.
    if (value < 1 || value > 6) {
        ShowMessage(QStringLiteral("提示:\r\r    请输入1和6之间的数值!"));
        SpinEdit1->SetValue(3);
        SpinEdit1->SetFocus();
    }
}

namespace {

// The rules of Form1 with the options of the naming window as they stand.
NamingRules RulesInForce()
{
    // The slots come from Form1 as last committed by 确定, while the separators, the check box and
    // the probe column are read from the window's controls as they stand now, so Form12 must
    // exist.
    NamingRules rules;
    std::copy(Form1->strname1, Form1->strname1 + 6, rules.rule1);
    std::copy(Form1->strname2, Form1->strname2 + 6, rules.rule2);
    rules.separator1 = Form12->Edit1->Text();
    rules.separator2 = Form12->Edit2->Text();
    rules.anyEmpty = Form12->CheckBox1->Checked();
    rules.probeColumn = Form12->ProbeColumn();
    return rules;
}

} // namespace

void BuildPhotoName()
{
    const TStringGrid *roster = Form1->StringGrid1;
    const int row = roster->CurrentRow();
    // A title row is no student: it gives no name.
    if (row < roster->FixedRows() || row >= roster->RowCount()) {
        Form1->Edit1->SetText(QString());
        return;
    }
    // Each question is a Yes/No dialog; only Yes accepts the empty part.
    const auto ask = [](const QString &question) { return Ui().MessageDlg(question, {mrYes, mrNo}) == mrYes; };
    // The photo folder is Form1->Edit2; only the name is used here, so a refused name still
    // reaches the name box: an invalid one as built, a declined one as empty. CheckProposedName
    // reports the invalid case.
    const PhotoName built = PhotoNameForRow(RulesInForce(), roster->Row(row), Form1->Edit2->Text(), ask);
    Form1->Edit1->SetText(built.name);
}

bool ProposedNameIsValid()
{
    // Checks whatever the name box holds now, not the last built name.
    return PhotoNameMayBeJoined(Form1->Edit1->Text());
}

bool CheckProposedName()
{
    if (ProposedNameIsValid())
        return true;
    ShowMessage(QStringLiteral("文件名不合法:") + Form1->Edit1->Text());
    return false;
}
