/*
 * Declares TForm5, the label-and-progress-bar window, and its global pointer Form5.
 */
#pragma once

#include "FormUtil.h"

#include "vcl/Grids.h"
#include "vcl/StdCtrls.h"

class TForm5 : public vcl::TForm {
public:
    explicit TForm5(vcl::TComponent *owner);
    vcl::TLabel *Label1;
    vcl::TProgressBar *ProgressBar1;
    void FormCreate(vcl::TObject *sender);
};

extern TForm5 *Form5;
