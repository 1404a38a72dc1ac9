// The import form "导入信息表" (excelopen): templates, universal import settings, preview grid.
#include "ImportForm.h"

#include "MainWindow.h"
#include "GridRoutines.h"
#include "ImportProgressWindow.h"

#include "vcl/IniFile.h"
#include "vcl/Ui.h"
#include "win32/FileNames.h"

#include <QFont>
#include <QImage>
#include <QPainter>

using namespace vcl;

// Builds and runs the import form for student information spreadsheets. Its three tabs offer the
// ministry template, the program's own template and a universal import, whose two groups of boxes
// name the sheet, the title and start rows and the columns to read. Each import button picks a
// file, fills the shared cellbiao layout and passes the file, the layout and a mode to a new
// TMyThread while the progress window shows. The universal settings are read from the settings
// file on each show and written back by the save button. ImportCriticalSection lives from the
// form's creation to its destruction.
Texcelopen *excelopen = nullptr;
Tcellbiao cellbiao;
TCriticalSection *ImportCriticalSection = nullptr;

namespace {

const QColor kBlue(0, 0, 255);

// Joins the lines with carriage returns, so an empty string gives a blank line between its
// neighbours.
QString Lines(std::initializer_list<const char *> lines)
{
    QStringList out;
    for (const char *l : lines)
        out << QString::fromUtf8(l);
    return out.join(QLatin1Char('\r'));
}

// A blue, transparent caption at the given design font height, used for every instruction text of
// the form.
TLabel *BlueLabel(TForm *form, TWinControl *parent, const char *name, int left, int top, int width,
                  int height, int fontPixels, const QString &text)
{
    auto *label = MakeControl<TLabel>(form, parent, name, left, top, width, height);
    label->Font().SetColor(kBlue);
    SetDesignFontHeight(label->Font(), fontPixels);
    label->SetTransparent(true);
    label->SetCaption(text);
    return label;
}

TButton *Button(TForm *form, TWinControl *parent, const char *name, int left, int top, int width,
                int height, const char *caption)
{
    auto *b = MakeControl<TButton>(form, parent, name, left, top, width, height);
    b->SetCaption(QString::fromUtf8(caption));
    return b;
}

TTabSheet *NewSheet(TForm *form, TPageControl *pages, const char *name, const char *caption)
{
    auto *sheet = new TTabSheet(form);
    sheet->Name = QString::fromLatin1(name);
    sheet->SetPageControl(pages);
    sheet->SetCaption(QString::fromUtf8(caption));
    return sheet;
}

// Every import setting lives in this one section of the settings file.
const QString kSection = QStringLiteral("DLL信息");

} // namespace

// The first rows of the ministry template on its sheet "学生基础信息": column letters, the
// heading row and a few students.
QImage TemplatePicture()
{
    // The size matches Image1, so the picture fills it and the scroll box scrolls over it.
    const int width = 1664, height = 443;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont font = p.font();
    font.setPixelSize(13);
    p.setFont(font);
    const int rowHeader = 40, rowHeight = 24, columns = 16, tabs = 24;
    // (1664 - 40) / 16 gives 101 pixels for each of the 16 columns, which leaves 8 pixels unused
    // at the right.
    const int columnWidth = (width - rowHeader) / columns;
    const char *titles[columns] = {"学校标识码", "姓名", "性别", "出生日期", "出生地", "籍贯",
                                   "民族", "国籍", "身份证件类型", "港澳台侨外", "健康状况",
                                   "政治面貌", "身份证件号", "户口性质", "户口所在地", "班级"};
    const char *students[][columns] = {
        {"3100001", "张三", "男", "2005-01-01", "北京", "北京", "汉族", "中国", "居民身份证", "否",
         "健康", "少先队员", "110101200501011234", "城镇", "北京市东城区", "一年级1班"},
        {"3100001", "李四", "女", "2005-02-02", "北京", "河北", "汉族", "中国", "居民身份证", "否",
         "健康", "少先队员", "110101200502021234", "城镇", "北京市东城区", "一年级1班"},
        {"3100001", "王五", "男", "2005-03-03", "天津", "天津", "回族", "中国", "居民身份证", "否",
         "健康", "少先队员", "110101200503031234", "农村", "北京市西城区", "一年级2班"},
    };
    const QColor grid(0xD4, 0xD4, 0xD4), header(0xE8, 0xE8, 0xE8);
    p.fillRect(0, 0, width, rowHeight, header);
    p.fillRect(0, 0, rowHeader, height - tabs, header);
    for (int c = 0; c < columns; ++c) {
        const QRect cell(rowHeader + c * columnWidth, 0, columnWidth, rowHeight);
        p.setPen(Qt::black);
        // Column letters A to P are made from the character code.
        p.drawText(cell, Qt::AlignCenter, QString(QChar(u'A' + c)));
    }
    // (443 - 24 - 24) / 24 gives 16 rows between the letter row and the tabs.
    const int rows = (height - tabs - rowHeight) / rowHeight;
    for (int r = 0; r < rows; ++r) {
        const int top = rowHeight + r * rowHeight;
        p.setPen(Qt::black);
        p.drawText(QRect(0, top, rowHeader, rowHeight), Qt::AlignCenter, QString::number(r + 1));
        for (int c = 0; c < columns; ++c) {
            const QRect cell(rowHeader + c * columnWidth + 3, top, columnWidth - 6, rowHeight);
            // Row 1 holds the headings, rows 2 to 4 hold the three sample students, and the rest
            // stay empty.
            const char *text = r == 0 ? titles[c] : r <= 3 ? students[r - 1][c] : "";
            p.drawText(cell, Qt::AlignVCenter | Qt::AlignLeft, QString::fromUtf8(text));
        }
    }
    p.setPen(grid);
    for (int c = 0; c <= columns; ++c)
        p.drawLine(rowHeader + c * columnWidth, 0, rowHeader + c * columnWidth, height - tabs);
    // Makes rows + 2 lines: the top edge, the line under the letter row and one under each of the
    // 16 rows, the last at 408.
    for (int r = 0; r <= rows + 1; ++r)
        p.drawLine(0, r * rowHeight, width, r * rowHeight);
    // The sheet tabs: the instructions, then the students' sheet.
    p.fillRect(0, height - tabs, width, tabs, header);
    p.setPen(Qt::black);
    p.drawText(QRect(rowHeader, height - tabs, 90, tabs), Qt::AlignCenter, QStringLiteral("填表说明"));
    // The students' tab is filled white and framed, which sets it apart from the grey instructions
    // tab.
    p.fillRect(rowHeader + 92, height - tabs, 110, tabs, Qt::white);
    p.drawRect(rowHeader + 92, height - tabs, 110, tabs - 1);
    p.drawText(QRect(rowHeader + 92, height - tabs, 110, tabs), Qt::AlignCenter,
               QStringLiteral("学生基础信息"));
    return image;
}

Texcelopen::Texcelopen(TComponent *owner) : TForm(owner)
{
    SetupWindow(this, "excelopen", QStringLiteral("导入信息表"), bsDialog, 736, 434, false, 388, 218);
    SetDesignFontHeight(Font(), 13);

    RzPageControl1 = MakeControl<TPageControl>(this, this, "RzPageControl1", 0, 0, 736, 434);
    RzPageControl1->SetAlign(alClient);
    RzPageControl1->SetTabHeight(22);
    BuildTemplateTab();
    BuildOwnTab();
    BuildUniversalTab();
    RzPageControl1->SetActivePage(TabSheet1);

    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->Name = QStringLiteral("OpenDialog1");
    OpenDialog1->Filter = QStringLiteral("excel2003|*.xls;*.xlsx");

    // Handlers are set only now, after the tabs have made the buttons and boxes. As a result, the
    // check box states set in BuildUniversalTab ran no click rule, so that code sets the groups'
    // enabled states itself.
    OnCreate = [this](TObject *s) { FormCreate(s); };
    OnDestroy = [this](TObject *s) { FormDestroy(s); };
    OnShow = [this](TObject *s) { FormShow(s); };
    Button1->OnClick = [this](TObject *s) { Button1Click(s); };
    Button2->OnClick = [this](TObject *s) { Button2Click(s); };
    Button3->OnClick = [this](TObject *s) { Button3Click(s); };
    Button4->OnClick = [this](TObject *s) { Button4Click(s); };
    Button5->OnClick = [this](TObject *s) { Button5Click(s); };
    Button6->OnClick = [this](TObject *s) { Button6Click(s); };
    Button7->OnClick = [this](TObject *s) { Button7Click(s); };
    Button8->OnClick = [this](TObject *s) { Button8Click(s); };
    CheckBox1->OnClick = [this](TObject *s) { CheckBox1Click(s); };
    CheckBox2->OnClick = [this](TObject *s) { CheckBox2Click(s); };

    ScaleFromDesign(120);
}

void Texcelopen::BuildTemplateTab()
{
    TabSheet1 = NewSheet(this, RzPageControl1, "TabSheet1", "打开教育部标准学籍模板");
    ScrollBox1 = MakeControl<TScrollBox>(this, TabSheet1, "ScrollBox1", 0, 0, 729, 289);
    Image1 = MakeControl<TImage>(this, ScrollBox1, "Image1", 0, 0, 1664, 443);
    Image1->SetPicture(TemplatePicture());
    // Its lines in a CJK face need more height than the design gave: it starts higher.
    Label3 = BlueLabel(this, ScrollBox1, "Label3", 380, 66, 340, 250, 18,
                       Lines({"", "照片的命名格式是:", "", "    先以身份证号命名,没有身份证号的", "",
                              "    以学校标识码_班级号_姓名.jpg命名.", "",
                              "    如果需要其他命名方式,请到照片命名设置里面指定."}));
    Label3->SetWordWrap(true);
    Label2 = BlueLabel(this, TabSheet1, "Label2", 10, 294, 560, 110, 13,
                       Lines({"", "    如果你的学籍信息表和上面的一样,可以直接点击导入学生信息打开导入.", "",
                              "    如果不一样请选择另外的打开方式."}));
    Button1 = Button(this, TabSheet1, "Button1", 590, 300, 120, 36, "导入");
    Button2 = Button(this, TabSheet1, "Button2", 590, 350, 120, 36, "取消");
}

void Texcelopen::BuildOwnTab()
{
    TabSheet2 = NewSheet(this, RzPageControl1, "TabSheet2", "打开自带信息模板");
    Label4 = BlueLabel(this, TabSheet2, "Label4", 20, 8, 700, 330, 17,
                       Lines({"", "    如果用教育部标准学籍模板导入出现错误,说明模板不匹配,", "",
                              "    你可以用照片采集软件自带的excel模板导入,", "", "    操作方法:", "",
                              "        1.按自带的模板格式,把学生信息复制到自带模板内,", "",
                              "        2.表格的名子必须是学生基础信息", "", "        3.然后再导入", "",
                              "    注意,:不要改变自带模板的表格格式.否则导入会出错.."}));
    Button3 = Button(this, TabSheet2, "Button3", 440, 350, 120, 36, "导入");
    Button4 = Button(this, TabSheet2, "Button4", 590, 350, 120, 36, "取消");
}

void Texcelopen::BuildUniversalTab()
{
    TabSheet3 = NewSheet(this, RzPageControl1, "TabSheet3", "万能导入");

    struct Group {
        // These members are references to the form's own pointers, so assigning g.box, g.check,
        // g.edit and the spin slots fills the form's fields.
        TGroupBox *&box;
        TCheckBox *&check;
        const char *boxName;
        const char *checkName;
        const char *checkCaption;
        int left;
        TEdit *&edit;
        const char *editName;
        const char *captions[8];
        TSpinEdit **spins[7];
        int firstSpin;
    };
    Group groups[2] = {
        {GroupBox1, CheckBox1, "GroupBox1", "CheckBox1", "手动指定导入(学籍专用)", 8, Edit7, "Edit7",
         {"学生信息所在表名:", "标题所在行:", "开始导入行:", "姓名所在列:", "姓别所在列:",
          "身份证号所在列:", "班级所在列:", "校标识码所在列:"},
         {&SpinEdit1, &SpinEdit2, &SpinEdit3, &SpinEdit4, &SpinEdit5, &SpinEdit6, &SpinEdit7}, 1},
        {GroupBox2, CheckBox2, "GroupBox2", "CheckBox2", "手动指定导入(其它)", 372, Edit8, "Edit8",
         {"要导入的表名:", "标题所在行:", "开始导入行:", "导入列1:", "导入列2:", "导入列3:", "导入列4:",
          "导入列5:"},
         {&SpinEdit8, &SpinEdit9, &SpinEdit10, &SpinEdit11, &SpinEdit12, &SpinEdit13, &SpinEdit14}, 8},
    };
    // Design values: title row 1, data from row 2, name B, sex C, number E, class D, code A.
    const int defaults[7] = {1, 2, 2, 3, 5, 4, 1};
    // The count runs on across both groups: the caption labels are RzLabel1 to RzLabel8 in group 1
    // and RzLabel9 to RzLabel16 in group 2.
    int captionNumber = 1;
    for (Group &g : groups) {
        g.box = MakeControl<TGroupBox>(this, TabSheet3, g.boxName, g.left, 6, 356, 228);
        g.check = MakeControl<TCheckBox>(this, g.box, g.checkName, 10, 0, 230, 20);
        g.check->SetCaption(QString::fromUtf8(g.checkCaption));
        for (int i = 0; i < 8; ++i) {
            const int top = 22 + i * 25;
            const QByteArray name = "RzLabel" + QByteArray::number(captionNumber++);
            auto *caption = MakeControl<TLabel>(this, g.box, name.constData(), 12, top + 3, 150, 20);
            caption->SetCaption(QString::fromUtf8(g.captions[i]));
            if (i == 0) {
                g.edit = MakeControl<TEdit>(this, g.box, g.editName, 170, top, 170, 24);
                g.edit->SetText(QStringLiteral("学生基础信息"));
                continue;
            }
            // firstSpin + i - 1 numbers the boxes SpinEdit1 to SpinEdit7 in group 1 and, with
            // firstSpin 8, SpinEdit8 to SpinEdit14 in group 2.
            const QByteArray spinName = "SpinEdit" + QByteArray::number(g.firstSpin + i - 1);
            TSpinEdit *spin = MakeControl<TSpinEdit>(this, g.box, spinName.constData(), 170, top, 90, 24);
            // Both groups start with the same values, and i - 1 skips the sheet-name row, which
            // has no spin box.
            spin->SetValue(defaults[i - 1]);
            *g.spins[i - 1] = spin;
        }
    }
    CheckBox1->SetChecked(true);
    GroupBox1->SetEnabled(true);
    CheckBox2->SetChecked(false);
    GroupBox2->SetEnabled(false);

    StringGrid1 = MakeControl<TStringGrid>(this, TabSheet3, "StringGrid1", 8, 238, 428, 130);
    StringGrid1->SetColCount(7);
    StringGrid1->SetRowCount(5);
    StringGrid1->SetFixedCols(1);
    StringGrid1->SetFixedRows(1);
    // The widths add up to 454, more than the grid's width of 428.
    const int widths[7] = {35, 71, 42, 103, 90, 41, 72};
    for (int c = 0; c < 7; ++c)
        StringGrid1->SetColWidth(c, widths[c]);
    SetRosterSamples(StringGrid1);
    StringGrid1->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect |
                            goEditing | goRowSelect);
    Label12 = BlueLabel(this, TabSheet3, "Label12", 444, 238, 284, 168, 13,
                        Lines({"照片的命名格式是:", "    先以身份证号(或导入列3)命名,", "    没有身份证号的",
                               "    以学校标识码_班级号_姓名.jpg命名.", "    或(导入列5_导入列4_导入列1.jpg命名.",
                               "    如果需要其他命名方式,", "    请到照片命名设置里面指定."}));
    // The lines are wider than the room a CJK font leaves them: the longest wrap, and the label
    // takes room from the grid beside it.
    Label12->SetWordWrap(true);
    Button7 = Button(this, TabSheet3, "Button7", 8, 374, 56, 28, "测试");
    Button5 = Button(this, TabSheet3, "Button5", 68, 374, 56, 28, "导入");
    Button8 = Button(this, TabSheet3, "Button8", 128, 374, 56, 28, "保存");
    Button6 = Button(this, TabSheet3, "Button6", 188, 374, 56, 28, "取消");
}

// ---------------------------------------------------------------------------------------------
// Life of the form

void Texcelopen::FormCreate(TObject *)
{
    // Exists from the form's creation until FormDestroy frees it.
    ImportCriticalSection = new TCriticalSection();
}

void Texcelopen::FormDestroy(TObject *)
{
    // Imports still running or waiting stop first: none may hold or wait on the lock it frees.
    TMyThread::StopAll();
    delete ImportCriticalSection;
    ImportCriticalSection = nullptr;
}

void Texcelopen::FormShow(TObject *)
{
    // Settings are loaded before the check. When the file is missing every read falls back to its
    // default, and the message then tells the operator so.
    const QString path = TForm1::SettingsPath();
    LoadImportSettings(path);
    if (!win32::AnyFileExists(path))
        ShowMessage(QStringLiteral("存盘文件丢失,系统将恢复初始值."));
}

void Texcelopen::LoadImportSettings(const QString &path)
{
    TIniFile ini(path);
    // The boxes are set one after the other, and each change of state runs that box's click rule,
    // so the groups' enabled states follow what is loaded.
    CheckBox1->SetChecked(ini.ReadBool(kSection, QStringLiteral("ex.checkbox1.checked"), true));
    CheckBox2->SetChecked(ini.ReadBool(kSection, QStringLiteral("ex.checkbox2.checked"), false));
    Edit7->SetText(ini.ReadString(kSection, QStringLiteral("ex.Edit7.Text"), QStringLiteral("学生基础信息")));
    Edit8->SetText(ini.ReadString(kSection, QStringLiteral("ex.Edit8.Text"), QStringLiteral("学生基础信息")));
    TSpinEdit *spins[14] = {SpinEdit1, SpinEdit2, SpinEdit3, SpinEdit4, SpinEdit5, SpinEdit6, SpinEdit7,
                            SpinEdit8, SpinEdit9, SpinEdit10, SpinEdit11, SpinEdit12, SpinEdit13, SpinEdit14};
    const int defaults[7] = {1, 2, 2, 3, 5, 4, 1};
    for (int i = 0; i < 14; ++i) {
        const QString key = QStringLiteral("ex.SpinEdit%1.Value").arg(i + 1);
        // Keys ex.SpinEdit1 to ex.SpinEdit14 match the boxes by number, and i % 7 gives both
        // groups the same defaults: SpinEdit8 gets the default of SpinEdit1.
        spins[i]->SetValue(ini.ReadInteger(kSection, key, defaults[i % 7]));
    }
}

void Texcelopen::SaveImportSettings(const QString &path)
{
    TIniFile ini(path);
    // The writes go through the batch and are committed once at the end.
    TIniFile::Batch batch(ini);
    batch.WriteBool(kSection, QStringLiteral("ex.checkbox1.checked"), CheckBox1->Checked());
    batch.WriteBool(kSection, QStringLiteral("ex.checkbox2.checked"), CheckBox2->Checked());
    batch.WriteString(kSection, QStringLiteral("ex.Edit7.Text"), Edit7->Text());
    batch.WriteString(kSection, QStringLiteral("ex.Edit8.Text"), Edit8->Text());
    const TSpinEdit *spins[14] = {SpinEdit1, SpinEdit2, SpinEdit3, SpinEdit4, SpinEdit5, SpinEdit6, SpinEdit7,
                                  SpinEdit8, SpinEdit9, SpinEdit10, SpinEdit11, SpinEdit12, SpinEdit13, SpinEdit14};
    for (int i = 0; i < 14; ++i)
        batch.WriteInteger(kSection, QStringLiteral("ex.SpinEdit%1.Value").arg(i + 1), spins[i]->Value());
    batch.Commit();
}

void Texcelopen::Button8Click(TObject *)
{
    SaveImportSettings(TForm1::SettingsPath());
}

void Texcelopen::Button2Click(TObject *)
{
    Close();
}

void Texcelopen::Button4Click(TObject *)
{
    Close();
}

void Texcelopen::Button6Click(TObject *)
{
    Close();
}

// ---------------------------------------------------------------------------------------------
// Group switch: one universal group is active at a time. Every change of a box's state runs
// its rule, also one the program makes.

void Texcelopen::CheckBox1Click(TObject *)
{
    if (CheckBox1->Checked()) {
        GroupBox2->SetEnabled(false);
        GroupBox1->SetEnabled(true);
    } else {
        GroupBox1->SetEnabled(false);
        GroupBox2->SetEnabled(true);
        // Flipping box 2 runs its rule too. Unchecking box 1 while box 2 is unchecked checks box
        // 2, and box 2's rule again enables group 2 and disables group 1.
        CheckBox2->SetChecked(!CheckBox2->Checked());
    }
}

void Texcelopen::CheckBox2Click(TObject *)
{
    if (CheckBox2->Checked()) {
        GroupBox2->SetEnabled(true);
        GroupBox1->SetEnabled(false);
    } else {
        GroupBox1->SetEnabled(true);
        GroupBox2->SetEnabled(false);
        // This is the mirror case: unchecking box 2 while box 1 is unchecked checks box 1, and box
        // 1's rule enables group 1 again.
        CheckBox1->SetChecked(!CheckBox1->Checked());
    }
}

// ---------------------------------------------------------------------------------------------
// Start buttons

void Texcelopen::StartImport(const QString &file, int mode)
{
    // The progress window is shown before the thread is made, and the thread object is not kept
    // here.
    Form5->ShowForm();
    new TMyThread(cellbiao, file, mode);
}

void Texcelopen::FillFromGroup(int group)
{
    TEdit *sheet = group == 1 ? Edit7 : Edit8;
    TSpinEdit *const first[7] = {SpinEdit1, SpinEdit2, SpinEdit3, SpinEdit4, SpinEdit5, SpinEdit6, SpinEdit7};
    TSpinEdit *const second[7] = {SpinEdit8, SpinEdit9, SpinEdit10, SpinEdit11, SpinEdit12, SpinEdit13, SpinEdit14};
    TSpinEdit *const *v = group == 1 ? first : second;
    // When the sheet name box is empty, the sheet named Sheet1 is read.
    cellbiao.SheetName = sheet->Text().isEmpty() ? QStringLiteral("Sheet1") : sheet->Text();
    // The boxes follow caption order: title row, start row, then the name, sex, identity number,
    // class and school code columns. With the design values this means title row 1, data from row
    // 2 and names in column 2 (B).
    cellbiao.TitleRow = v[0]->Value();
    cellbiao.StartRow = v[1]->Value();
    cellbiao.NameCol = v[2]->Value();
    cellbiao.SexCol = v[3]->Value();
    cellbiao.IdCol = v[4]->Value();
    cellbiao.ClassCol = v[5]->Value();
    cellbiao.SchoolCodeCol = v[6]->Value();
}

void Texcelopen::Button1Click(TObject *)
{
    if (!OpenDialog1->Execute())
        return;
    // Uses a fixed layout for the ministry template, and the form stays open after this import
    // starts.
    cellbiao = Tcellbiao{1, 2, 3, 13, 16, 1, 2, QStringLiteral("学生基础信息")};
    StartImport(OpenDialog1->FileName, ImportToRoster);
}

void Texcelopen::Button3Click(TObject *)
{
    if (OpenDialog1->Execute()) {
        // Uses a fixed layout for the own template. The form closes whether or not a file was
        // chosen.
        cellbiao = Tcellbiao{1, 2, 3, 5, 4, 1, 2, QStringLiteral("学生基础信息")};
        StartImport(OpenDialog1->FileName, ImportToRoster);
    }
    Close();
}

void Texcelopen::StartUniversal(int mode)
{
    if (!OpenDialog1->Execute())
        return;
    // Each checked group fills cellbiao from its boxes and starts its own import of the chosen
    // file. With both boxes checked two imports start, and with neither checked none starts.
    if (CheckBox1->Checked()) {
        FillFromGroup(1);
        StartImport(OpenDialog1->FileName, mode);
    }
    if (CheckBox2->Checked()) {
        FillFromGroup(2);
        StartImport(OpenDialog1->FileName, mode);
    }
}

void Texcelopen::Button5Click(TObject *)
{
    // The preview is emptied to five rows (rows past the fifth go with the count).
    StringGrid1->SetRowCount(5);
    for (int r = 0; r < StringGrid1->RowCount(); ++r)
        for (int c = 0; c < StringGrid1->ColCount(); ++c)
            StringGrid1->SetCell(c, r, QString());
    StartUniversal(ImportToRoster);
    Close();
}

void Texcelopen::Button7Click(TObject *)
{
    // The test imports into the preview grid and leaves the form open, unlike the import button.
    StartUniversal(ImportToPreview);
}
