/*
 * Builds the naming-rule dialog. It has two group boxes, one per rule, each with a six-column,
 * two-row grid, a blue label for the resulting naming method and a joiner edit that starts as "_".
 * Rule 1 also has a check box and a column number from 1 to 6 that decide when rule 2 takes over.
 * On the right sit OK, Cancel and a help text about clicking the grid cells in order. The two
 * click counters are globals that start at zero, and FormCreate centres the window.
 */
#include "Unit12.h"

using namespace vcl;

TForm12 *Form12 = nullptr;
// These counters are global and zero at start, and nothing in this file changes them.
int clickcount1 = 0;
int clickcount2 = 0;

TForm12::TForm12(TComponent *owner) : TForm(owner)
{
    SetupWindow(this, "Form12", QStringLiteral("命名设置"), bsDialog, 562, 396, true);
    // Panel1 is created first and aligned left at 449 wide, so Panel2, aligned as client, takes
    // the remaining width.
    Panel1 = MakeControl<TPanel>(this, this, "Panel1", 0, 0, 449, 396);
    Panel1->SetAlign(alLeft);
    Panel2 = MakeControl<TPanel>(this, this, "Panel2", 449, 0, 112, 396);
    Panel2->SetAlign(alClient);
    GroupBox1 = MakeControl<TGroupBox>(this, Panel1, "GroupBox1", 4, 4, 441, 210);
    GroupBox1->SetCaption(QStringLiteral("命名法则1"));
    GroupBox2 = MakeControl<TGroupBox>(this, Panel1, "GroupBox2", 4, 220, 441, 170);
    GroupBox2->SetCaption(QStringLiteral("命名法则2"));
    // Column widths add up to 56 + 5 × 64 = 376, which fits inside the 425-wide grids.
    const int widths[6] = {56, 64, 64, 64, 64, 64};
    StringGrid1 = MakeControl<TStringGrid>(this, GroupBox1, "StringGrid1", 8, 22, 425, 56);
    StringGrid2 = MakeControl<TStringGrid>(this, GroupBox2, "StringGrid2", 8, 22, 425, 56);
    // The same shape and widths are applied to both grids, so both rules offer the same six
    // columns.
    for (TStringGrid *g : {StringGrid1, StringGrid2}) {
        g->SetColCount(6);
        g->SetRowCount(2);
        // With no fixed rows or columns, every cell, including the first row, is an ordinary cell.
        g->SetFixedCols(0);
        g->SetFixedRows(0);
        for (int c = 0; c < 6; ++c)
            g->SetColWidth(c, widths[c]);
    }
    Label1 = MakeControl<TLabel>(this, GroupBox1, "Label1", 8, 86, 80, 20);
    Label1->SetCaption(QStringLiteral("命名方法:"));
    Label5 = MakeControl<TLabel>(this, GroupBox1, "Label5", 90, 86, 340, 20);
    // The colour is written into the label's font directly, and no caption is set here.
    Label5->Font().Color = Qt::blue;
    Label2 = MakeControl<TLabel>(this, GroupBox1, "Label2", 8, 114, 80, 20);
    Label2->SetCaption(QStringLiteral("连接符号："));
    Edit1 = MakeControl<TEdit>(this, GroupBox1, "Edit1", 90, 110, 60, 24);
    Edit1->SetText(QStringLiteral("_"));
    CheckBox1 = MakeControl<TCheckBox>(this, GroupBox1, "CheckBox1", 8, 142, 400, 22);
    CheckBox1->SetCaption(QStringLiteral("只要有一列为空就启用命名法则2"));
    Label3 = MakeControl<TLabel>(this, GroupBox1, "Label3", 8, 176, 60, 20);
    Label3->SetCaption(QStringLiteral("左起第:"));
    SpinEdit1 = MakeControl<TSpinEdit>(this, GroupBox1, "SpinEdit1", 70, 172, 50, 24);
    // Limits of 1 to 6 match the six grid columns, counted from the left starting at 1.
    SpinEdit1->SetMinValue(1);
    SpinEdit1->SetMaxValue(6);
    SpinEdit1->SetValue(1);
    Label4 = MakeControl<TLabel>(this, GroupBox1, "Label4", 124, 176, 200, 20);
    Label4->SetCaption(QStringLiteral("列为空时启用命名法则2"));
    Label6 = MakeControl<TLabel>(this, GroupBox2, "Label6", 8, 86, 80, 20);
    Label6->SetCaption(QStringLiteral("命名方法:"));
    Label8 = MakeControl<TLabel>(this, GroupBox2, "Label8", 90, 86, 340, 20);
    Label8->Font().Color = Qt::blue;
    Label7 = MakeControl<TLabel>(this, GroupBox2, "Label7", 8, 114, 80, 20);
    Label7->SetCaption(QStringLiteral("连接符号："));
    Edit2 = MakeControl<TEdit>(this, GroupBox2, "Edit2", 90, 110, 60, 24);
    Edit2->SetText(QStringLiteral("_"));
    Button1 = MakeControl<TButton>(this, Panel2, "Button1", 14, 16, 84, 30);
    Button1->SetCaption(QStringLiteral("确定"));
    Button3 = MakeControl<TButton>(this, Panel2, "Button3", 14, 56, 84, 30);
    Button3->SetCaption(QStringLiteral("取消"));
    // Each \r breaks the help text into short lines that fit the 90-wide label.
    Label9 = MakeControl<TLabel>(this, Panel2, "Label9", 14, 100, 90, 260);
    Label9->SetCaption(QStringLiteral(
        "命名法则\r设置方法\r用鼠标点\r击表格,根\r据鼠标点\r击的先后\r顺序进行\r文件名设\r置\r."));
    OnCreate = [this](TObject *s) { FormCreate(s); };
    ScaleFromDesign(120);
}

void TForm12::FormCreate(TObject *)
{
    CentreWindow(this);
}
