/*
 * Declares TForm9, the batch-rename dialog: the path fields, two grids, progress bar, naming
 * options and five buttons are public control pointers that the constructor in Unit9.cpp fills in.
 * It also declares FormCreate and the global pointer Form9.
 */
#pragma once

#include "FormUtil.h"

#include "vcl/Grids.h"
#include "vcl/StdCtrls.h"

class TForm9 : public vcl::TForm {
public:
    explicit TForm9(vcl::TComponent *owner);
    vcl::TLabel *Label1;
    vcl::TEdit *Edit1;
    vcl::TLabel *Label2;
    vcl::TEdit *Edit2;
    vcl::TButton *Button6;
    vcl::TStringGrid *StringGrid1;
    vcl::TStringGrid *StringGrid2;
    vcl::TProgressBar *Bar1;
    vcl::TLabel *label3;
    vcl::TCheckBox *CheckBox2;
    vcl::TCheckBox *CheckBox3;
    vcl::TLabel *Label4;
    vcl::TEdit *Edit3;
    vcl::TCheckBox *CheckBox1;
    vcl::TSpinEdit *SpinEdit3;
    vcl::TLabel *Label8;
    vcl::TLabel *Label5;
    vcl::TSpinEdit *SpinEdit1;
    vcl::TLabel *Label6;
    vcl::TLabel *Label7;
    vcl::TEdit *Edit4;
    vcl::TButton *Button1;
    vcl::TButton *Button5;
    vcl::TButton *Button3;
    vcl::TButton *Button2;
    vcl::TButton *Button4;
    void FormCreate(vcl::TObject *sender);
};

extern TForm9 *Form9;
