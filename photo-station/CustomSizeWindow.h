// The custom size window "自定义照片设置" (TForm13).
#pragma once

#include "WindowDesign.h"

#include "vcl/Grids.h"
#include "vcl/StdCtrls.h"

#include <cstdint>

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
    void FormShow(vcl::TObject *sender);
    void Button1Click(vcl::TObject *sender);
    void Button2Click(vcl::TObject *sender);
    void SpinEdit3Change(vcl::TObject *sender);
    void SpinEdit4Change(vcl::TObject *sender);

    // Largest photo the save may write, in bytes: the limit box's kilobytes of 1000 bytes.
    int64_t SizeLimitBytes() const;
};

// Bounds of a custom photo width or height in pixels (the largest JPEG side).
constexpr int kMinCustomSide = 1;
constexpr int kMaxCustomSide = 65500;
// Largest dpi a photo's density can carry.
constexpr int kMaxPhotoDpi = 65535;

extern TForm13 *Form13;
