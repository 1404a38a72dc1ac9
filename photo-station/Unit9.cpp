/*
 * Builds the batch-rename dialog: read-only source and target path fields, two five-column grids
 * side by side, a progress bar, the naming options and a row of five action buttons. The
 * constructor creates every control at its design position and sets the option defaults. It wires
 * only two handlers: the last button closes the form, and OnCreate runs FormCreate, which centres
 * the window. The controls stay public so that other code can fill the grids and read the options.
 */
#include "Unit9.h"

using namespace vcl;

TForm9 *Form9 = nullptr;

TForm9::TForm9(TComponent *owner) : TForm(owner)
{
    SetupWindow(this, "Form9", QStringLiteral("批量改名"), bsDialog, 767, 624, true);
    Label1 = MakeControl<TLabel>(this, this, "Label1", 8, 12, 70, 20);
    Label1->SetCaption(QStringLiteral("源始地址"));
    Edit1 = MakeControl<TEdit>(this, this, "Edit1", 80, 8, 290, 25);
    Edit1->SetReadOnly(true);
    Label2 = MakeControl<TLabel>(this, this, "Label2", 384, 12, 100, 20);
    Label2->SetCaption(QStringLiteral("目标存盘地址"));
    Edit2 = MakeControl<TEdit>(this, this, "Edit2", 488, 8, 248, 25);
    Edit2->SetReadOnly(true);
    Button6 = MakeControl<TButton>(this, this, "Button6", 738, 8, 24, 25);
    Button6->SetCaption(QStringLiteral(">"));
    StringGrid1 = MakeControl<TStringGrid>(this, this, "StringGrid1", 4, 40, 375, 433);
    StringGrid2 = MakeControl<TStringGrid>(this, this, "StringGrid2", 388, 40, 375, 433);
    // One width per column, shared by both grids so that source and result rows line up column by
    // column.
    const int widths[5] = {64, 246, 341, 308, 64};
    // Iterates over a braced list of the two grid pointers, so both grids get the same column
    // count and widths.
    for (TStringGrid *g : {StringGrid1, StringGrid2}) {
        g->SetColCount(5);
        for (int c = 0; c < 5; ++c)
            g->SetColWidth(c, widths[c]);
    }
    Bar1 = MakeControl<TProgressBar>(this, this, "Bar1", 4, 478, 759, 16);
    label3 = MakeControl<TLabel>(this, this, "label3", 4, 496, 770, 25);
    label3->SetCaption(QStringLiteral(
        "注:在名称字串中*号在什么地方后辍的数字就加在什么地方.如file*name,则生成后是:file001name........"));
    CheckBox2 = MakeControl<TCheckBox>(this, this, "CheckBox2", 8, 524, 180, 22);
    CheckBox2->SetCaption(QStringLiteral("手动输入生成文件名"));
    CheckBox3 = MakeControl<TCheckBox>(this, this, "CheckBox3", 200, 524, 220, 22);
    CheckBox3->SetCaption(QStringLiteral("从学籍表里生成新文件名"));
    CheckBox3->SetChecked(true);
    Label4 = MakeControl<TLabel>(this, this, "Label4", 8, 556, 80, 20);
    Label4->SetCaption(QStringLiteral("名称字串："));
    Edit3 = MakeControl<TEdit>(this, this, "Edit3", 88, 552, 100, 25);
    // The default name pattern; label3 tells the user that the counter goes where the "*" stands.
    Edit3->SetText(QStringLiteral("FILE*"));
    CheckBox1 = MakeControl<TCheckBox>(this, this, "CheckBox1", 196, 554, 130, 22);
    CheckBox1->SetCaption(QStringLiteral("后缀加“0”补足"));
    // The defaults checked here, 3 digits and a start of 1, pad the counter with zeros to that
    // width.
    CheckBox1->SetChecked(true);
    SpinEdit3 = MakeControl<TSpinEdit>(this, this, "SpinEdit3", 328, 552, 50, 25);
    SpinEdit3->SetValue(3);
    Label8 = MakeControl<TLabel>(this, this, "Label8", 380, 556, 20, 20);
    Label8->SetCaption(QStringLiteral("位"));
    Label5 = MakeControl<TLabel>(this, this, "Label5", 404, 556, 60, 20);
    Label5->SetCaption(QStringLiteral("后缀从："));
    SpinEdit1 = MakeControl<TSpinEdit>(this, this, "SpinEdit1", 466, 552, 60, 25);
    SpinEdit1->SetValue(1);
    Label6 = MakeControl<TLabel>(this, this, "Label6", 528, 556, 70, 20);
    Label6->SetCaption(QStringLiteral("开始计数"));
    Label7 = MakeControl<TLabel>(this, this, "Label7", 600, 556, 90, 20);
    Label7->SetCaption(QStringLiteral("文件扩展名:"));
    Edit4 = MakeControl<TEdit>(this, this, "Edit4", 692, 552, 70, 25);
    const char *captions[5] = {"导入图片", "图片名排序", "生成新文件名", "开始重命名", "取消"};
    // Addresses of the member pointers, so the loop below can store each new button in its own
    // field; entry i pairs with names[i] and captions[i].
    TButton **buttons[5] = {&Button1, &Button5, &Button3, &Button2, &Button4};
    const char *names[5] = {"Button1", "Button5", "Button3", "Button2", "Button4"};
    // Lays the buttons out left to right at x = 20 + i*150 (20, 170, 320, 470, 620), each 120
    // wide; the last ends at 740, inside the 767-wide client.
    for (int i = 0; i < 5; ++i) {
        *buttons[i] = MakeControl<TButton>(this, this, names[i], 20 + i * 150, 588, 120, 30);
        (*buttons[i])->SetCaption(QString::fromUtf8(captions[i]));
    }
    // Button4 is the fifth entry, the rightmost button with the cancel caption, and only closes
    // the dialog.
    Button4->OnClick = [this](TObject *) { Close(); };
    OnCreate = [this](TObject *s) { FormCreate(s); };
    // Runs after every control exists, so all of them are scaled from the 120-dpi layout together.
    ScaleFromDesign(120);
}

void TForm9::FormCreate(TObject *)
{
    CentreWindow(this);
}
