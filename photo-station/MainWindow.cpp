// The main window of the photo station (TForm1): its controls, hints, start-up and exit.
#include "MainWindow.h"

#include "FolderPicker.h"
#include "GridRoutines.h"
#include "WindowDesign.h"
#include "Forms.h"

#include "base/FileReplace.h"
#include "vcl/IniFile.h"
#include "vcl/Screen.h"
#include "vcl/Ui.h"
#include "win32/FileNames.h"
#include "win32/Process.h"

#include <QImage>

// The work picture shared by the windows: FormCreate replaces it with an empty bitmap, and
// FormDestroy frees it and sets it back to null so that a later delete does nothing.
graphics::Bitmap *WorkBitmap = nullptr;
// Built anew at every show, with the previous enumeration deleted first, and freed at destroy.
capture::TSysDevEnum *VideoDeviceEnum = nullptr;
TForm1 *Form1 = nullptr;

using namespace vcl;

namespace {

// The main window's colour $EFEBEF (red 239, green 235, blue 239).
const QColor kFormColour(239, 235, 239);

} // namespace

TForm1::TForm1(TComponent *owner) : TForm(owner)
{
    Name = QStringLiteral("Form1");
    BuildDesign();
}

TForm1::~TForm1() = default;

// Positions and sizes are written in design pixels at 120 per inch, and ScaleFromDesign converts
// them at the end. Every handler is bound here, so all events are wired before the window is first
// shown.
void TForm1::BuildDesign()
{
    SetCaption(QStringLiteral("FotavelV6.4"));
    SetColor(kFormColour);
    Font().SetName(QStringLiteral("MS Sans Serif"));
    SetBounds(188, 80, 1345, 916);

    Panel2 = MakeControl<TPanel>(this, this, "Panel2", 0, 0, 1345, 42);
    Panel2->SetAlign(alTop);
    RzLabel1 = MakeControl<TLabel>(this, Panel2, "RzLabel1", 8, 10, 100, 24);
    RzLabel1->SetCaption(QStringLiteral("照片格式："));
    ComboBox1 = MakeControl<TComboBox>(this, Panel2, "ComboBox1", 110, 8, 114, 26);
    for (const char *item : {"学籍照片", "学籍照2", "单寸照片", "二寸照片", "自定义"})
        ComboBox1->Items().Add(QString::fromUtf8(item));
    // Matches the first item, and FormShow sets it again together with the 390*480 crop box of
    // that format.
    ComboBox1->SetText(QStringLiteral("学籍照片"));
    ListBox1 = MakeControl<TListBox>(this, Panel2, "ListBox1", 230, 8, 200, 26);
    Button2 = MakeControl<TButton>(this, Panel2, "Button2", 440, 5, 110, 32);
    Button2->SetCaption(QStringLiteral("链接摄像头"));
    RzBitBtn5 = MakeControl<TBitBtn>(this, Panel2, "RzBitBtn5", 555, 5, 110, 32);
    RzBitBtn5->SetCaption(QStringLiteral("设置摄像头"));
    RzBitBtn10 = MakeControl<TBitBtn>(this, Panel2, "RzBitBtn10", 670, 5, 110, 32);
    RzBitBtn10->SetCaption(QStringLiteral("命名设置"));
    RzBitBtn12 = MakeControl<TBitBtn>(this, Panel2, "RzBitBtn12", 785, 5, 110, 32);
    RzBitBtn12->SetCaption(QStringLiteral("批量裁剪"));
    RzBitBtn13 = MakeControl<TBitBtn>(this, Panel2, "RzBitBtn13", 900, 5, 110, 32);
    RzBitBtn13->SetCaption(QStringLiteral("批量改名"));
    RzBitBtn2 = MakeControl<TBitBtn>(this, Panel2, "RzBitBtn2", 1015, 5, 110, 32);
    RzBitBtn2->SetCaption(QStringLiteral("关于"));

    RzGroupBox1 = MakeControl<TGroupBox>(this, this, "RzGroupBox1", 0, 42, 284, 874);
    RzGroupBox1->SetCaption(QStringLiteral("视频预览"));
    RzGroupBox1->SetAlign(alLeft);
    Panel4 = MakeControl<TPanel>(this, RzGroupBox1, "Panel4", 0, 0, 284, 392);
    Panel4->SetAlign(alTop);
    // The capture preview and the video window lie on the same spot; FormShow hides the video
    // window only when capture driver 0 opens without throwing.
    VideoCap1 = MakeControl<TVideoCap>(this, Panel4, "VideoCap1", 14, 4, 256, 192);
    VideoCap1->SetPreviewScaleToWindow(true);
    VideoCap1->SetPreviewScaleProportional(true);
    VideoWindow1 = MakeControl<capture::TVideoWindow>(this, Panel4, "VideoWindow1", 14, 4, 256, 194);
    RzBitBtn1 = MakeControl<TBitBtn>(this, Panel4, "RzBitBtn1", 8, 206, 84, 32);
    RzBitBtn1->SetCaption(QStringLiteral("拍照( &T )"));
    RzBitBtn4 = MakeControl<TBitBtn>(this, Panel4, "RzBitBtn4", 97, 206, 84, 32);
    RzBitBtn4->SetCaption(QStringLiteral("裁剪(&C)"));
    RzBitBtn7 = MakeControl<TBitBtn>(this, Panel4, "RzBitBtn7", 186, 206, 84, 32);
    RzBitBtn7->SetCaption(QStringLiteral("检查"));
    RzBitBtn9 = MakeControl<TBitBtn>(this, Panel4, "RzBitBtn9", 8, 244, 84, 32);
    RzBitBtn9->SetCaption(QStringLiteral("打开图片"));
    RzBitBtn6 = MakeControl<TBitBtn>(this, Panel4, "RzBitBtn6", 97, 244, 84, 32);
    RzBitBtn6->SetCaption(QStringLiteral("导入信息"));
    RzBitBtn3 = MakeControl<TBitBtn>(this, Panel4, "RzBitBtn3", 186, 244, 84, 32);
    RzBitBtn3->SetCaption(QStringLiteral("退出"));
    Label1 = MakeControl<TLabel>(this, Panel4, "Label1", 8, 280, 200, 24);
    Label1->SetCaption(QStringLiteral("照片名:"));
    Edit1 = MakeControl<TEdit>(this, Panel4, "Edit1", 8, 304, 262, 26);
    Label2 = MakeControl<TLabel>(this, Panel4, "Label2", 8, 332, 200, 24);
    Label2->SetCaption(QStringLiteral("照片存放文件夹:"));
    Edit2 = MakeControl<TEdit>(this, Panel4, "Edit2", 8, 356, 230, 26);
    Button1 = MakeControl<TButton>(this, Panel4, "Button1", 242, 356, 28, 26);
    Button1->SetCaption(QStringLiteral(">"));
    // Fills the part of the group box below Panel4, which is 392 pixels high, with the roster
    // grid.
    Panel5 = MakeControl<TPanel>(this, RzGroupBox1, "Panel5", 0, 392, 284, 460);
    Panel5->SetAlign(alClient);
    StringGrid1 = MakeControl<TStringGrid>(this, Panel5, "StringGrid1", 0, 0, 284, 460);
    StringGrid1->SetAlign(alClient);
    // Column 0 is the fixed row-number column, row 0 is the title row, and FormShow writes the
    // titles of columns 1 to 6. The widths array is indexed by column.
    StringGrid1->SetColCount(7);
    StringGrid1->SetRowCount(20);
    StringGrid1->SetFixedCols(1);
    StringGrid1->SetFixedRows(1);
    const int widths[7] = {26, 48, 26, 138, 28, 24, 64};
    for (int c = 0; c < 7; ++c)
        StringGrid1->SetColWidth(c, widths[c]);
    SetRosterSamples(StringGrid1);
    StringGrid1->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect |
                            goColSizing | goEditing | goRowSelect);
    StringGrid1->SetColor(Qt::white);
    StringGrid1->SetBorderStyle(bsNone);

    RzGroupBox2 = MakeControl<TGroupBox>(this, this, "RzGroupBox2", 284, 42, 1061, 874);
    RzGroupBox2->SetCaption(QStringLiteral("照片裁剪"));
    RzGroupBox2->SetAlign(alClient);
    Panel1 = MakeControl<TPanel>(this, RzGroupBox2, "Panel1", 0, 0, 1061, 850);
    Panel1->SetBevelOuter(bvNone);
    Panel1->SetAlign(alClient);
    ScrollBox1 = MakeControl<TScrollBox>(this, Panel1, "ScrollBox1", 0, 0, 880, 664);
    Image1 = MakeControl<TImage>(this, ScrollBox1, "Image1", 0, 0, 863, 647);
    Image1->Center = true;
    Image1->Proportional = true;
    Image1->Stretch = true;
    Image1->Transparent = true;
    // Kept hidden and disabled at the same 390*480 size as the crop box, which FormShow sets on
    // both.
    Image3 = MakeControl<TImage>(this, ScrollBox1, "Image3", 0, 0, 390, 480);
    Image3->SetVisible(false);
    Image3->SetEnabled(false);
    RzPanel1 = MakeControl<TPanel>(this, ScrollBox1, "RzPanel1", 0, 0, 390, 480);
    RzPanel1->SetBevelOuter(bvNone);
    Panel3 = MakeControl<TPanel>(this, Panel1, "Panel3", 0, 784, 1061, 66);
    Panel3->SetAlign(alBottom);
    Label3 = MakeControl<TLabel>(this, Panel3, "Label3", 8, 10, 100, 24);
    Label3->SetCaption(QStringLiteral("图像缩放："));
    Edit3 = MakeControl<TEdit>(this, Panel3, "Edit3", 112, 8, 76, 26);
    Edit3->SetText(QStringLiteral("1.3倍"));
    // The slider gives a zoom in percent, so its starting value 130 matches the "1.3倍" shown in
    // Edit3.
    TrackBar1 = MakeControl<TTrackBar>(this, Panel3, "TrackBar1", 200, 2, 620, 38);
    TrackBar1->SetRange(0, 200);
    TrackBar1->SetPosition(130);
    TrackBar1->SetFrequency(2);
    TrackBar1->SetPageSize(0);
    // The status line lies along the bottom; the buttons at the right stand over its end.
    Label4 = MakeControl<TLabel>(this, Panel3, "Label4", 0, 42, 1061, 24);
    Label4->SetAlign(alBottom);
    Button3 = MakeControl<TButton>(this, Panel3, "Button3", 845, 4, 96, 28);
    Button3->SetCaption(QStringLiteral("色彩调整"));
    Button4 = MakeControl<TButton>(this, Panel3, "Button4", 945, 4, 96, 28);
    Button4->SetCaption(QStringLiteral("保存设置"));
    Button5 = MakeControl<TButton>(this, Panel3, "Button5", 845, 34, 96, 28);
    Button5->SetCaption(QStringLiteral("设置复原"));
    Button6 = MakeControl<TButton>(this, Panel3, "Button6", 945, 34, 96, 28);
    Button6->SetCaption(QStringLiteral("功能扩展"));

    Timer1 = new TTimer(this);
    Timer1->Name = QStringLiteral("Timer1");
    Timer1->SetInterval(300);
    // Filter1 and SampleGrabber1 are built on the graph and declared after it, so as members they
    // are destroyed before FilterGraph1.
    FilterGraph1 = std::make_unique<capture::TFilterGraph>();
    Filter1 = std::make_unique<capture::TFilter>(FilterGraph1.get());
    SampleGrabber1 = std::make_unique<capture::TSampleGrabber>(FilterGraph1.get());
    VideoWindow1->SetFilterGraph(FilterGraph1.get());
    OpenDialog2 = new TOpenDialog(this);
    OpenDialog2->Name = QStringLiteral("OpenDialog2");
    // Pairs of description and pattern separated by "|", three entries in all.
    OpenDialog2->Filter = QStringLiteral("jpge|*.jpg|bmp|*.bmp|all|*.*");

    // Events.
    OnCreate = [this](TObject *s) { FormCreate(s); };
    OnShow = [this](TObject *s) { FormShow(s); };
    OnDestroy = [this](TObject *s) { FormDestroy(s); };
    OnResize = [this](TObject *s) { FormResize(s); };
    RzBitBtn3->OnClick = [this](TObject *s) { RzBitBtn3Click(s); };
    RzBitBtn2->OnClick = [this](TObject *s) { RzBitBtn2Click(s); };
    RzBitBtn6->OnClick = [this](TObject *s) { RzBitBtn6Click(s); };
    RzBitBtn7->OnClick = [this](TObject *s) { RzBitBtn7Click(s); };
    RzBitBtn10->OnClick = [this](TObject *s) { RzBitBtn10Click(s); };
    RzBitBtn12->OnClick = [this](TObject *s) { RzBitBtn12Click(s); };
    RzBitBtn13->OnClick = [this](TObject *s) { RzBitBtn13Click(s); };
    Button1->OnClick = [this](TObject *s) { Button1Click(s); };
    Button3->OnClick = [this](TObject *s) { Button3Click(s); };
    Button4->OnClick = [this](TObject *s) { Button4Click(s); };
    Button5->OnClick = [this](TObject *s) { Button5Click(s); };
    Button6->OnClick = [this](TObject *s) { Button6Click(s); };
    StringGrid1->OnMouseDown = [this](TObject *s, TMouseButton b, TShiftState sh, int x, int y) {
        StringGrid1MouseDown(s, b, sh, x, y);
    };
    // The hints take over each listed control's OnMouseMove; a later assignment of OnMouseMove to
    // one of these controls would replace its hint.
    WireHints();
    WirePictureEvents();
    WireCropEvents();
    WireCameraEvents();

    // Fonts are designed in points; positions at 120 pixels per inch.
    ScaleFromDesign(120);
}

// Moving the mouse over a control writes its text into the status line Label4. The text stays
// there until the mouse moves over another control that has a hint.
void TForm1::WireHints()
{
    struct Hint {
        TControl *control;
        const char *text;
    };
    const Hint hints[] = {
        {RzBitBtn1, "点击拍取照片,然后再进行裁剪."},
        {RzBitBtn4, "裁剪成合适的照片,并保存."},
        {RzBitBtn2, "关于本软件的说明及用法."},
        {RzBitBtn7, "检查是否有未采集照片的学生."},
        {RzBitBtn5, "设置摄像设备的相素及大小."},
        {RzBitBtn6, "导入学生信息采集表,导入时请做好备份."},
        {RzBitBtn3, "退出本软件."},
        {RzPanel1, "鼠标拖动此框移到合适的位置."},
        {Edit1, "要保存的照片名称,一般根据信息表自动生成."},
        {Edit2, "照片保存的文件夹,点右边的按钮可选取文件夹."},
        {Button1, "点击可选取保存照片的文件夹."},
        {RzLabel1, "点击右侧的三角可设照片大小."},
        {VideoCap1, "视频预览框."},
        {StringGrid1, "学生信息预览表.显示导入后的学生信息情况.右键点击学生名字可检测人与照片是否相符."},
        {Button2, "点击连接摄像设备,开始照相."},
        {RzBitBtn9, "打开已有的图像文件进行裁剪."},
        {TrackBar1, "拖动改变图像大小。"},
        {RzBitBtn12, "点击进行批量裁剪照片."},
        {RzBitBtn13, "点击进行批量更改文件名."},
        {RzBitBtn10, "设置照片保存时的命名法则."},
        {Button3, "调整照片的RGB色彩.照片颜色有偏差时可进行调整."},
        {Button4, "保存所有设置的参数,方便下次使用."},
        {Button5, "把所有参数都恢复到初始值."},
    };
    for (const Hint &h : hints) {
        // Converted once per control and captured by value, so the lambda does not depend on the
        // table's lifetime.
        const QString text = QString::fromUtf8(h.text);
        h.control->OnMouseMove = [this, text](TObject *, TShiftState, int, int) { Label4->SetCaption(text); };
    }
}

// The scales start at 1, so when the screen matches the design size and nothing is computed, the
// scales stay 1. ScreenAdapted limits the adaptation to one success, and the base
// AfterConstruction runs whether or not the adaptation threw.
void TForm1::AfterConstruction()
{
    ScaleY = 1.0;
    ScaleX = 1.0;
    if (!ScreenAdapted) {
        try {
            AdaptToScreen();
            ScreenAdapted = true;
        } catch (const std::exception &) {
            // A failed adaptation leaves the window as far as it got, without a message.
            ScreenAdapted = false;
        }
    }
    TForm::AfterConstruction();
}

// Any earlier work picture is deleted before an empty one takes its place.
void TForm1::FormCreate(TObject *)
{
    BatchMode = 0;
    delete WorkBitmap;
    WorkBitmap = new graphics::Bitmap();
}

// The settings file mysetfile.ini lies in the program's own folder.
QString TForm1::SettingsPath()
{
    return win32::JoinPath(ProgramFolder(), QStringLiteral("mysetfile.ini"));
}

void TForm1::FormShow(TObject *)
{
    const char *titles[6] = {"姓名", "姓别", "身份证号", "班级", "照否", "校标识码"};
    // Titles go into row 0 of columns 1 to 6; column 0 keeps the row numbers.
    for (int c = 1; c <= 6; ++c)
        StringGrid1->SetCell(c, 0, QString::fromUtf8(titles[c - 1]));

    delete VideoDeviceEnum;
    VideoDeviceEnum = new capture::TSysDevEnum();
    // Device names are listed in enumeration order, and selecting item 0 matches driver index 0,
    // which is opened below.
    for (int i = 0; i < VideoDeviceEnum->CountFilters(); ++i)
        ListBox1->Items().Add(VideoDeviceEnum->FriendlyName(i));
    ListBox1->SetItemIndex(0);
    // The devices that did not answer are named in one message, joined by ", ".
    if (!VideoDeviceEnum->Skipped().isEmpty())
        ShowMessage(QStringLiteral("摄像设备 %1 没有响应,已跳过.").arg(VideoDeviceEnum->Skipped().join(QStringLiteral(", "))));

    ComboBox1->SetText(QStringLiteral("学籍照片"));
    RzPanel1->SetHeight(480);
    RzPanel1->SetWidth(390);
    Image3->SetHeight(480);
    Image3->SetWidth(390);
    RzGroupBox2->SetCaption(QStringLiteral("照片裁剪390*480"));
    // The crop button stays off until there is a picture to crop.
    RzBitBtn4->SetEnabled(false);

    try {
        VideoCap1->SetDriverIndex(0);
        VideoCap1->SetDriverOpen(true);
        VideoCap1->SetVideoPreview(true);
        VideoWindow1->SetVisible(false);
    } catch (const std::exception &) {
        // No capture driver: the preview does not run and the video window stays.
    }

    // The same window that the "关于" button opens.
    Form3->ShowForm();

    // Temporary files of writes that a killed run left behind: in the program folder, and in the
    // photo folder the settings name.
    win32::RemoveStaleReplaceFiles(ProgramFolder());
    // The settings must be loaded first, because the photo folder cleaned next is the one they put
    // into Edit2.
    const QString path = SettingsPath();
    LoadSettings(path);
    if (!Edit2->Text().isEmpty())
        win32::RemoveStaleReplaceFiles(Edit2->Text());
    // A damaged file (no regular file) was read as missing and is written anew. A file over the
    // size limit was read as missing too, but is kept as it is: it is reported, not emptied.
    if (TIniFile(path).TooLarge()) {
        ShowMessage(QStringLiteral("设置文件") + path
                    + QStringLiteral("超过1MB,无法读取,所有参数暂用初始值;该文件保持原样,请检查或删除它."));
    } else if (!win32::AnyFileExists(path) || TIniFile(path).Damaged()) {
        ShowMessage(QStringLiteral("环境变量存储文件丢失,系统恢复初始值"));
        // The file is written first; the default naming slots are then set, and each one is ticked
        // in Form12's grid in the column of its first value, always in row 1. For example,
        // strname2[4] = {3, 2} ticks cell (3, 1).
        SaveSettings(path);
        strname1[5] = {2, 1};
        Form12->StringGrid1->SetCell(2, 1, QStringLiteral("√"));
        strname2[3] = {5, 1};
        strname2[4] = {3, 2};
        strname2[5] = {0, 3};
        Form12->StringGrid2->SetCell(5, 1, QStringLiteral("√"));
        Form12->StringGrid2->SetCell(3, 1, QStringLiteral("√"));
        Form12->StringGrid2->SetCell(0, 1, QStringLiteral("√"));
    }
}

// The driver is closed outside the try. A failure in the remaining steps is swallowed, so
// Terminate is still reached. The pointers are set to null so that a later delete of them does
// nothing.
void TForm1::FormDestroy(TObject *)
{
    VideoCap1->SetDriverOpen(false);
    try {
        delete VideoDeviceEnum;
        VideoDeviceEnum = nullptr;
        FilterGraph1->ClearGraph();
        FilterGraph1->SetActive(false);
        delete WorkBitmap;
        WorkBitmap = nullptr;
    } catch (...) {
    }
    Application->Terminate();
}

// The scroll box takes the panel's width less 6 and the height above the bottom bar; with Panel1
// at 1061*850 and Panel3 66 high, that is 1055*784. The image goes back to the top-left corner.
void TForm1::FormResize(TObject *)
{
    ScrollBox1->SetWidth(Panel1->Width() - 6);
    ScrollBox1->SetHeight(Panel1->Height() - Panel3->Height());
    Image1->SetTop(0);
    Image1->SetLeft(0);
}

void TForm1::RzBitBtn3Click(TObject *)
{
    Close();
}

void TForm1::RzBitBtn2Click(TObject *)
{
    Form3->ShowForm();
}

void TForm1::RzBitBtn6Click(TObject *)
{
    excelopen->ShowForm();
}

void TForm1::RzBitBtn7Click(TObject *)
{
    Form4->ShowForm();
}

void TForm1::RzBitBtn10Click(TObject *)
{
    Form12->ShowForm();
}

void TForm1::RzBitBtn12Click(TObject *)
{
    Form7->ShowForm();
}

void TForm1::RzBitBtn13Click(TObject *)
{
    Form9->ShowForm();
}

void TForm1::Button3Click(TObject *)
{
    Form11->ShowForm();
}

void TForm1::Button1Click(TObject *)
{
    Edit2->SetText(PickFolder());
    if (!Edit2->Text().isEmpty())
        win32::RemoveStaleReplaceFiles(Edit2->Text());
}

void TForm1::Button6Click(TObject *)
{
    // Only the companion in the program's own folder is started, by its full path.
    win32::StartDetached(win32::JoinPath(ProgramFolder(), QStringLiteral("Quillet.dll")));
}

void TForm1::StringGrid1MouseDown(TObject *, TMouseButton button, TShiftState, int x, int y)
{
    // Only a right click acts.
    if (button != mbRight)
        return;
    // Set to -1 beforehand, so a point that MouseToCell leaves unchanged fails the check below.
    int col = -1, row = -1;
    StringGrid1->MouseToCell(x, y, col, row);
    // Only columns 0 to 2 (row number, name, sex) of data rows qualify; for example, a right click
    // on the ID-number column 3 does nothing.
    if (col < 0 || col > 2 || row < 1 || row >= StringGrid1->RowCount())
        return;
    // The row-number column is a title column: it cannot be current, the row still is.
    if (col >= StringGrid1->FixedCols())
        StringGrid1->SetCol(col);
    // The row is made current before ShowPhotoCheck and Form10 run.
    StringGrid1->SetCurrentRow(row);
    StringGrid1->SetFocus();
    ShowPhotoCheck();
    Form10->ShowForm();
}
