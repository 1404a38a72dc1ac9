// The import progress window (TForm5).
#pragma once

#include "WindowDesign.h"

#include "vcl/Grids.h"
#include "vcl/StdCtrls.h"

// The import progress window: a text over a bar; a click on it hides it.
class TForm5 : public vcl::TForm {
public:
    explicit TForm5(vcl::TComponent *owner);
    vcl::TLabel *Label1;
    vcl::TProgressBar *ProgressBar1;

    void FormCreate(vcl::TObject *sender);
    void FormShow(vcl::TObject *sender);
    void FormClose(vcl::TObject *sender, vcl::TCloseAction &action);
    void ProgressBar1MouseDown(vcl::TObject *sender, vcl::TMouseButton button, vcl::TShiftState shift,
                               int x, int y);

    // Shows a failure: the text (lines broken by CR), the label as high as its lines, the
    // window fitted to label and bar, the bar enabled so that a click closes the window.
    void ShowFailure(const QString &text);

private:
    void FitClientHeight();
    int labelHeight_ = 25;
};

extern TForm5 *Form5;
