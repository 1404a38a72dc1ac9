/*
 * Declares the photo colour dialog. Its public control pointers are set by the constructor, and
 * the global Form11 is declared here.
 */
#pragma once

#include "FormUtil.h"

#include "vcl/Grids.h"
#include "vcl/StdCtrls.h"

class TForm11 : public vcl::TForm {
public:
    explicit TForm11(vcl::TComponent *owner);
    vcl::TScrollBox *ScrollBox1;
    vcl::TImage *Image1;
    vcl::TGroupBox *GroupBoxRGBChange;
    vcl::TLabel *LabelRed, *LabelGreen, *LabelBlue;
    vcl::TLabel *LabelRedValue, *LabelGreenValue, *LabelBlueValue;
    vcl::TTrackBar *TrackBarRed, *TrackBarGreen, *TrackBarBlue;
    vcl::TCheckBox *CheckBox1;
    vcl::TButton *ButtonOKRGBChange;
    vcl::TButton *ButtonCancel;
    vcl::TLabel *Label1;
    vcl::TPanel *StatusBar1;
    void FormCreate(vcl::TObject *sender);
};

extern TForm11 *Form11;
