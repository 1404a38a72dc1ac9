/*
 * Declares the photo confirmation dialog, with public pointers to its image, labels, edit and
 * buttons, PrepareConfirm, and the global Form2.
 */
#pragma once

#include "FormUtil.h"

#include "vcl/Grids.h"
#include "vcl/StdCtrls.h"

class TForm2 : public vcl::TForm {
public:
    explicit TForm2(vcl::TComponent *owner);
    vcl::TImage *Image1;
    vcl::TLabel *Label10;
    vcl::TEdit *Edit1;
    vcl::TLabel *Label12;
    vcl::TLabel *Label9;
    vcl::TButton *Button1;
    vcl::TButton *Button2;
    void FormCreate(vcl::TObject *sender);
    void PrepareConfirm();
};

extern TForm2 *Form2;
