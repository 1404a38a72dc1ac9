/*
 * Builds TForm5, a borderless stay-on-top strip at a fixed screen position that holds a
 * top-aligned waiting caption above a disabled progress bar.
 */
#include "Unit5.h"

using namespace vcl;

TForm5 *Form5 = nullptr;

TForm5::TForm5(TComponent *owner) : TForm(owner)
{
    SetupWindow(this, "Form5", QStringLiteral("Form5"), bsNone, 556, 48, true, 456, 435);
    SetDesignFontHeight(Font(), 13);
    Label1 = MakeControl<TLabel>(this, this, "Label1", 0, 0, 556, 25);
    Label1->SetAlign(alTop);
    Label1->SetCaption(QStringLiteral("正在初始化数据,请稍后............"));
    ProgressBar1 = MakeControl<TProgressBar>(this, this, "ProgressBar1", 0, 25, 556, 16);
    ProgressBar1->SetAlign(alTop);
    ProgressBar1->SetEnabled(false);
    ScaleFromDesign(120);
}

// Does nothing, and the constructor does not attach it to OnCreate.
void TForm5::FormCreate(TObject *) {}
