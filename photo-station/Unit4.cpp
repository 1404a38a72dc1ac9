/*
 * Builds the dialog listing students without a photo. It has a title label, a large memo with both
 * scroll bars, and four buttons in one row, 130 design pixels apart: close, print setup, print and
 * save. Only the close button is wired here, and FormCreate centres the window.
 */
#include "Unit4.h"

using namespace vcl;

TForm4 *Form4 = nullptr;

TForm4::TForm4(TComponent *owner) : TForm(owner)
{
    // Designed at 96 pixels per inch.
    SetupWindow(this, "Form4", QStringLiteral("未照学生统计"), bsDialog, 585, 488, false);
    Label1 = MakeControl<TLabel>(this, this, "Label1", 8, 8, 300, 20);
    Label1->SetCaption(QStringLiteral("未照像学生信息表"));
    Memo1 = MakeControl<TMemo>(this, this, "Memo1", 8, 32, 569, 400);
    // Both scroll bars are on, so long lines scroll sideways instead of being cut.
    Memo1->SetScrollBars(ssBoth);
    Button1 = MakeControl<TButton>(this, this, "Button1", 40, 444, 90, 30);
    Button1->SetCaption(QStringLiteral("关闭"));
    // Of the four buttons, only this one gets a handler in the constructor.
    Button1->OnClick = [this](TObject *) { Close(); };
    Button3 = MakeControl<TButton>(this, this, "Button3", 170, 444, 90, 30);
    Button3->SetCaption(QStringLiteral("打印设置"));
    Button2 = MakeControl<TButton>(this, this, "Button2", 300, 444, 90, 30);
    Button2->SetCaption(QStringLiteral("打印"));
    Button4 = MakeControl<TButton>(this, this, "Button4", 430, 444, 90, 30);
    Button4->SetCaption(QStringLiteral("保存"));
    OnCreate = [this](TObject *s) { FormCreate(s); };
    ScaleFromDesign(96);
}

void TForm4::FormCreate(TObject *)
{
    CentreWindow(this);
}
