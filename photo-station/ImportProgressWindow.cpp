// The import progress window (TForm5): a text over a bar.
#include "ImportProgressWindow.h"

#include <QWidget>

#include <algorithm>

using namespace vcl;

// Null until the window is created; the import worker checks it before each use from the
// user-interface thread.
TForm5 *Form5 = nullptr;

TForm5::TForm5(TComponent *owner) : TForm(owner)
{
    SetupWindow(this, "Form5", QStringLiteral("Form5"), bsNone, 556, 48, true, 456, 435);
    SetDesignFontHeight(Font(), 13);
    Label1 = MakeControl<TLabel>(this, this, "Label1", 0, 0, 556, 25);
    Label1->SetAlign(alTop);
    Label1->SetWordWrap(true);
    Label1->SetCaption(QStringLiteral("正在初始化数据,请稍后............"));
    ProgressBar1 = MakeControl<TProgressBar>(this, this, "ProgressBar1", 0, 25, 556, 16);
    ProgressBar1->SetAlign(alTop);
    ProgressBar1->SetRange(0, 100);
    ProgressBar1->SetEnabled(false);
    ScaleFromDesign(120);
    // Read after scaling, so FormShow and ShowFailure restore or keep at least the scaled one-line
    // height.
    labelHeight_ = Label1->Height();

    OnCreate = [this](TObject *s) { FormCreate(s); };
    OnShow = [this](TObject *s) { FormShow(s); };
    OnClose = [this](TObject *s, TCloseAction &a) { FormClose(s, a); };
    OnMouseDown = [this](TObject *s, TMouseButton b, TShiftState sh, int x, int y) {
        ProgressBar1MouseDown(s, b, sh, x, y);
    };
    // The bar stays disabled until ShowFailure enables it, so a click there closes the window only
    // after a failure.
    ProgressBar1->OnMouseDown = OnMouseDown;
}

void TForm5::FormCreate(TObject *) {}

void TForm5::FormShow(TObject *)
{
    // Undoes a previous ShowFailure: starting caption and original label height.
    Label1->SetCaption(QStringLiteral("正在初始化数据,请稍后............"));
    Label1->SetHeight(labelHeight_);
    FitClientHeight();
}

void TForm5::FormClose(TObject *, TCloseAction &)
{
    // Disables the bar again so the next showing starts unclickable.
    ProgressBar1->SetEnabled(false);
}

void TForm5::ProgressBar1MouseDown(TObject *, TMouseButton, TShiftState, int, int)
{
    Close();
}

void TForm5::FitClientHeight()
{
    // At design size, before scaling, this is 25 + 16 + 12 = 53.
    SetClientHeight(Label1->Height() + ProgressBar1->Height() + 12);
}

void TForm5::ShowFailure(const QString &text)
{
    ShowForm();
    Label1->SetCaption(text);
    // The label grows to show every line of the text, so the last line (how to close the
    // window) is never cut off.
    const int needed = Label1->Widget()->heightForWidth(Label1->Width());
    // A short text never shrinks the label below its starting height.
    Label1->SetHeight(std::max(labelHeight_, needed));
    FitClientHeight();
    ProgressBar1->SetEnabled(true);
}
