/*
 * Declares TForm4, a window with one label, one memo and four buttons, plus its global instance
 * pointer Form4.
 */
#pragma once

#include "FormUtil.h"

#include "vcl/Grids.h"
#include "vcl/StdCtrls.h"

class TForm4 : public vcl::TForm {
public:
    explicit TForm4(vcl::TComponent *owner);
    vcl::TLabel *Label1;
    vcl::TMemo *Memo1;
    vcl::TButton *Button1;
    vcl::TButton *Button3;
    vcl::TButton *Button2;
    vcl::TButton *Button4;
    void FormCreate(vcl::TObject *sender);
};

extern TForm4 *Form4;
