/*
 * Declares the custom photo settings dialog, with public pointers to its labels, spin edits and
 * buttons, and the global Form13.
 */
#pragma once

#include "FormUtil.h"

#include "vcl/Grids.h"
#include "vcl/StdCtrls.h"

class TForm13 : public vcl::TForm {
public:
    explicit TForm13(vcl::TComponent *owner);
    vcl::TLabel *Label1, *Label2, *Label3, *Label4, *Label5;
    vcl::TSpinEdit *SpinEdit1;
    vcl::TSpinEdit *SpinEdit2;
    vcl::TSpinEdit *SpinEdit3;
    vcl::TSpinEdit *SpinEdit4;
    vcl::TButton *Button1;
    vcl::TButton *Button2;
    void FormCreate(vcl::TObject *sender);
};

extern TForm13 *Form13;
