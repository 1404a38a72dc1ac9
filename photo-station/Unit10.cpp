/*
 * Builds a fixed-size dialog that sets a student's photo beside four caption and value label rows.
 * The dialog also has a label saying no photo was found and one button that closes it. The
 * constructor creates and places every control, and FormCreate centres the window once it is
 * created. The value labels Label5 to Label8 get no text here.
 */
#include "Unit10.h"

using namespace vcl;

TForm10 *Form10 = nullptr;

TForm10::TForm10(TComponent *owner) : TForm(owner)
{
    // The window is 489 by 391 design pixels, with the dialog border style.
    SetupWindow(this, "Form10", QStringLiteral("学生与照片对照检测"), bsDialog, 489, 391, false);
    Image1 = MakeControl<TImage>(this, this, "Image1", 8, 8, 200, 258);
    // Stretch is set so the photo fills the 200 by 258 frame, whatever size the photo is.
    Image1->Stretch = true;
    // Label9 sits at (40, 120), inside Image1's area from (8, 8) to (208, 266), so it shows over
    // the empty picture frame.
    Label9 = MakeControl<TLabel>(this, this, "Label9", 40, 120, 140, 20);
    Label9->SetCaption(QStringLiteral("没有找到照片."));
    // These five arrays are read in step by index i, and row i is placed at y = 24 + 48i. For
    // example, row 2 (the identity-card number) is at y = 120, with its caption at x 224 and its
    // value at x 306.
    const char *captions[4] = {"姓  名:", "姓  别:", "身份证号:", "班  级:"};
    TLabel **caps[4] = {&Label1, &Label2, &Label3, &Label4};
    TLabel **values[4] = {&Label5, &Label6, &Label7, &Label8};
    const char *capNames[4] = {"Label1", "Label2", "Label3", "Label4"};
    const char *valueNames[4] = {"Label5", "Label6", "Label7", "Label8"};
    for (int i = 0; i < 4; ++i) {
        *caps[i] = MakeControl<TLabel>(this, this, capNames[i], 224, 24 + i * 48, 80, 20);
        (*caps[i])->SetCaption(QString::fromUtf8(captions[i]));
        *values[i] = MakeControl<TLabel>(this, this, valueNames[i], 306, 24 + i * 48, 176, 20);
    }
    BitBtn1 = MakeControl<TBitBtn>(this, this, "BitBtn1", 300, 300, 100, 34);
    BitBtn1->SetCaption(QStringLiteral("知道了"));
    BitBtn1->OnClick = [this](TObject *) { Close(); };
    OnCreate = [this](TObject *s) { FormCreate(s); };
    // This is called last, after every control exists, with 120 as the design pixels per inch.
    ScaleFromDesign(120);
}

void TForm10::FormCreate(TObject *)
{
    CentreWindow(this);
}
