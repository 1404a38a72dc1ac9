/*
 * Builds the custom photo settings dialog. It has four rows, each a caption label and a spin edit
 * starting at 0 (width, length, dpi, and a size limit with a "KB" label beside it), plus OK and
 * Cancel buttons. Only Cancel gets a handler here (Close), and FormCreate centres the window.
 */
#include "Unit13.h"

using namespace vcl;

TForm13 *Form13 = nullptr;

TForm13::TForm13(TComponent *owner) : TForm(owner)
{
    SetupWindow(this, "Form13", QStringLiteral("自定义照片设置"), bsDialog, 213, 206, true);
    const char *captions[4] = {"照片宽:", "照片长:", "dpi:", "照片小于:"};
    TLabel **labels[4] = {&Label1, &Label2, &Label3, &Label4};
    TSpinEdit **spins[4] = {&SpinEdit1, &SpinEdit2, &SpinEdit3, &SpinEdit4};
    const char *labelNames[4] = {"Label1", "Label2", "Label3", "Label4"};
    const char *spinNames[4] = {"SpinEdit1", "SpinEdit2", "SpinEdit3", "SpinEdit4"};
    // Labels sit at y = 14 + 36i and spin edits at 10 + 36i, so each 26-high spin edit is centred
    // on its 20-high label.
    for (int i = 0; i < 4; ++i) {
        *labels[i] = MakeControl<TLabel>(this, this, labelNames[i], 8, 14 + i * 36, 72, 20);
        (*labels[i])->SetCaption(QString::fromUtf8(captions[i]));
        *spins[i] = MakeControl<TSpinEdit>(this, this, spinNames[i], 82, 10 + i * 36, 90, 26);
        (*spins[i])->SetValue(0);
    }
    // At y = 14 + 3 × 36 = 122, the label lines up with the fourth row, just right of SpinEdit4,
    // which ends at 82 + 90 = 172.
    Label5 = MakeControl<TLabel>(this, this, "Label5", 176, 14 + 3 * 36, 30, 20);
    Label5->SetCaption(QStringLiteral("KB"));
    Button1 = MakeControl<TButton>(this, this, "Button1", 16, 160, 80, 30);
    Button1->SetCaption(QStringLiteral("确定"));
    Button2 = MakeControl<TButton>(this, this, "Button2", 116, 160, 80, 30);
    Button2->SetCaption(QStringLiteral("取消"));
    Button2->OnClick = [this](TObject *) { Close(); };
    OnCreate = [this](TObject *s) { FormCreate(s); };
    ScaleFromDesign(120);
}

void TForm13::FormCreate(TObject *)
{
    CentreWindow(this);
}
