/*
 * Declares the naming-rule dialog. Its public control pointers are filled by the constructor. It
 * also declares the two global click counters and the global Form12.
 */
#pragma once

#include "FormUtil.h"

#include "vcl/Grids.h"
#include "vcl/StdCtrls.h"

class TForm12 : public vcl::TForm {
public:
    explicit TForm12(vcl::TComponent *owner);
    vcl::TPanel *Panel1;
    vcl::TPanel *Panel2;
    vcl::TGroupBox *GroupBox1;
    vcl::TGroupBox *GroupBox2;
    vcl::TStringGrid *StringGrid1;
    vcl::TStringGrid *StringGrid2;
    vcl::TLabel *Label1, *Label2, *Label3, *Label4, *Label6, *Label7, *Label9;
    vcl::TLabel *Label5;
    vcl::TLabel *Label8;
    vcl::TEdit *Edit1;
    vcl::TEdit *Edit2;
    vcl::TCheckBox *CheckBox1;
    vcl::TSpinEdit *SpinEdit1;
    vcl::TButton *Button1;
    vcl::TButton *Button3;
    void FormCreate(vcl::TObject *sender);
};

// Click counters of the two rules.
extern int clickcount1;
extern int clickcount2;

extern TForm12 *Form12;
