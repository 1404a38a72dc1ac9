// The check window "学生与照片对照检测" (TForm10).
#pragma once

#include "WindowDesign.h"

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
    void BitBtn1Click(vcl::TObject *sender);
};

extern TForm10 *Form10;

// The fixed photo file name of one roster row: the identity-card number (column 3) + ".jpg", or,
// when it is empty, school code (column 6) + "_" + class (column 4) + "_" + name (column 1) + ".jpg".
// The cells are taken as they stand.
QString DefaultPhotoName(const vcl::TStringGrid *grid, int row);

// Fills the check window from the roster grid's current row and shows the row's photo from the
// photo folder, or "没有找到照片." when there is none. A photo that cannot be read throws
// vcl::Exception; the window then shows the new row's data without a photo.
void ShowPhotoCheck();
