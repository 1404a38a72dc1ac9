// The batch crop window "批量裁剪" (TForm7).
#pragma once

#include "WindowDesign.h"

#include "vcl/Grids.h"
#include "vcl/StdCtrls.h"

class TForm7 : public vcl::TForm {
public:
    explicit TForm7(vcl::TComponent *owner);
    vcl::TStringGrid *StringGrid1;
    vcl::TButton *Button1;
    vcl::TButton *Button2;
    vcl::TButton *Button3;
    vcl::TButton *Button4;
    vcl::TCheckBox *CheckBox1;
    vcl::TCheckBox *CheckBox2;
    vcl::TCheckBox *CheckBox3;
    vcl::TProgressBar *ProgressBar1;
    void FormCreate(vcl::TObject *sender);
};

extern TForm7 *Form7;
