// The colour window "照片颜色设置" (TForm11).
#pragma once

#include "WindowDesign.h"

#include "graphics/Bitmap.h"
#include "vcl/Grids.h"
#include "vcl/StdCtrls.h"

#include <memory>

class TForm11 : public vcl::TForm {
public:
    explicit TForm11(vcl::TComponent *owner);
    ~TForm11() override;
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
    void FormShow(vcl::TObject *sender);
    void TrackBarRedChange(vcl::TObject *sender);
    void TrackBarGreenChange(vcl::TObject *sender);
    void TrackBarBlueChange(vcl::TObject *sender);
    void ButtonOKRGBChangeClick(vcl::TObject *sender);
    void ButtonCancelClick(vcl::TObject *sender);

private:
    // The value labels and the preview: WorkBitmap offset by the three positions.
    void ShowOffsets();
    // The picture of Image1; taken again whenever its size differs from WorkBitmap's.
    std::shared_ptr<graphics::Bitmap> preview_;
};

extern TForm11 *Form11;

// The colour window's progress bar, inside its status bar; made when the window is created.
extern vcl::TProgressBar *RGBProgressBar;

// The stored offsets for a new work picture: when CheckBox1 is ticked and WorkBitmap is not
// empty, the three slider positions are applied to WorkBitmap in place, with RGBProgressBar.
void ApplyColourOffsets();
