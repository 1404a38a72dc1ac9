/*
 * Declares the photo-check dialog. Its public control pointers are filled by the constructor, and
 * the global Form10 is declared here.
 */
#pragma once

#include "FormUtil.h"

#include "vcl/Grids.h"
#include "vcl/StdCtrls.h"

class TForm10 : public vcl::TForm {
public:
    explicit TForm10(vcl::TComponent *owner);
    vcl::TImage *Image1;
    vcl::TLabel *Label9;
    vcl::TLabel *Label1, *Label2, *Label3, *Label4;
    vcl::TLabel *Label5, *Label6, *Label7, *Label8;
    vcl::TBitBtn *BitBtn1;
    void FormCreate(vcl::TObject *sender);
};

extern TForm10 *Form10;
