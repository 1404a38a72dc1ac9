// The about window "关于" (TForm3) with the licence text and "我同意".
#include "AboutWindow.h"

#include "MainWindow.h"

#include "vcl/Screen.h"

#include <cmath>

using namespace vcl;

// Global pointer through which other code reaches the about window; it stays null until some code
// assigns it.
TForm3 *Form3 = nullptr;

TForm3::TForm3(TComponent *owner) : TForm(owner)
{
    // Sizes here are design sizes at 120 dpi, and ScaleFromDesign later converts all of them
    // together.
    SetupWindow(this, "Form3", QStringLiteral("关于"), bsDialog, 542, 588, true);
    Label1 = MakeControl<TLabel>(this, this, "Label1", 0, 0, 542, 57);
    Label1->SetAlign(alTop);
    Label1->SetAlignment(taCenter);
    Label1->SetLayout(tlCenter);
    Label1->Font().SetColor(Qt::blue);
    SetDesignFontHeight(Label1->Font(), 28);
    Memo1 = MakeControl<TMemo>(this, this, "Memo1", 0, 60, 617, 433);
    SetDesignFontHeight(Memo1->Font(), 18);
    Memo1->SetScrollBars(ssBoth);
    // Each string becomes one memo line as it stands: the leading spaces are the indent you see,
    // and the trailing tabs stay in the text.
    const char *lines[] = {
        "        本软件必须有微软的office2003以上版本支持.否则不能导入",
        "excel文件,（注:必须是完整安装版才行,那种精简版和绿化版可能不",
        "能运行）.        ",
        "       声明:",
        "        使用本软件前请做好文件备份.",
        "        操作方法:",
        "       先导入输好的excel文件.(导入前请先备份,)然后点文件夹",
        "后面的 >键,选择照片存放的路径.然后就可以拍照了.",
        "        拍照顺序:",
        "        先点拍照,然后点裁剪,(文件名会根据导入的excel文件里的身份",
        "证号自动生成.)然后在弹出的窗口中对照一下数据就可以点保",
        "存了.保存后,会自动指向下一个学生.我们所要做的就是拍照,裁剪,",
        "保存,拍照,裁剪,保存............",
        "       您也可以打开已经照好的照片,进行裁剪保存，也可以把裁好的",
        "照片批量的改名子，非常的方便。\t\t\t",
    };
    QStringList text;
    for (const char *l : lines)
        text << QString::fromUtf8(l);
    // Assign replaces whatever the memo held, so the text is the same however often the window is
    // built.
    Memo1->Lines().Assign(text);
    Button1 = MakeControl<TButton>(this, this, "Button1", 227, 520, 88, 32);
    Button1->SetCaption(QStringLiteral("我同意"));
    Button1->OnClick = [this](TObject *s) { Button1Click(s); };
    OnShow = [this](TObject *s) { FormShow(s); };
    // This runs after every control exists, so all of them are scaled; the font fit below then
    // works on the scaled memo.
    ScaleFromDesign(120);
    // The memo is wider than the window: its lines show whole in the part the window shows.
    ShrinkFontToFit(Memo1);
}

void TForm3::FormShow(TObject *)
{
    // The caption is read on every show, so a changed main-window caption appears the next time;
    // Form1 must exist by then.
    Label1->SetCaption(Form1->Caption());
    // For example, a 1080-pixel screen and a 588-pixel window give 540 - 294 = 246; an odd height
    // such as 589 gives 245.5, which nearbyint rounds to the even 246.
    SetTop(static_cast<int>(std::nearbyint(ScreenHeight() / 2.0 - Height() / 2.0)));
    SetLeft(static_cast<int>(std::nearbyint(ScreenWidth() / 2.0 - Width() / 2.0)));
}

void TForm3::Button1Click(TObject *)
{
    // Agreeing only closes the window; nothing is recorded here.
    Close();
}
