/*
 * Builds the photo confirmation dialog. It has a picture frame, a compression-ratio label and an
 * edit starting at "94", two labels with no text, and Save and Cancel buttons. Cancel closes the
 * window, FormCreate centres it, and PrepareConfirm has an empty body.
 */
#include "Unit2.h"

using namespace vcl;

TForm2 *Form2 = nullptr;

TForm2::TForm2(TComponent *owner) : TForm(owner)
{
    SetupWindow(this, "Form2", QStringLiteral("照片确认"), bsDialog, 574, 399, true);
    Image1 = MakeControl<TImage>(this, this, "Image1", 8, 8, 241, 296);
    Label10 = MakeControl<TLabel>(this, this, "Label10", 264, 150, 120, 20);
    Label10->SetCaption(QStringLiteral("照片的压缩比."));
    Edit1 = MakeControl<TEdit>(this, this, "Edit1", 390, 146, 42, 24);
    // The ratio is held as text in the edit, not as a number.
    Edit1->SetText(QStringLiteral("94"));
    Label12 = MakeControl<TLabel>(this, this, "Label12", 264, 178, 300, 20);
    Label9 = MakeControl<TLabel>(this, this, "Label9", 8, 312, 558, 20);
    Button1 = MakeControl<TButton>(this, this, "Button1", 180, 352, 90, 32);
    // The & in the caption marks S as the button's access key.
    Button1->SetCaption(QStringLiteral("保存(&S)"));
    Button2 = MakeControl<TButton>(this, this, "Button2", 300, 352, 90, 32);
    Button2->SetCaption(QStringLiteral("取消"));
    Button2->OnClick = [this](TObject *) { Close(); };
    OnCreate = [this](TObject *s) { FormCreate(s); };
    ScaleFromDesign(120);
}

void TForm2::FormCreate(TObject *)
{
    CentreWindow(this);
}

void TForm2::PrepareConfirm() {} // fills the window and saves without showing it: the save's part
