// The about window "关于" (TForm3).
#pragma once

#include "WindowDesign.h"

#include "vcl/StdCtrls.h"

// The constructor creates every control field. FormShow runs on each show and needs Form1 to
// exist.
class TForm3 : public vcl::TForm {
public:
    explicit TForm3(vcl::TComponent *owner);
    vcl::TLabel *Label1;
    vcl::TMemo *Memo1;
    vcl::TButton *Button1;

    void FormShow(vcl::TObject *sender);
    void Button1Click(vcl::TObject *sender);
};

extern TForm3 *Form3;
