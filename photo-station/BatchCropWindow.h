// The batch crop window "批量裁剪" (TForm7), its list of picture files and the fully automatic loop.
#pragma once

#include "WindowDesign.h"

#include "vcl/Grids.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

#include <QString>

// Crops a list of picture files one after another for the students of the roster, in roster
// order. Row 0 of the list holds the titles; each data row the dialog position of the file
// (column 0), its name (column 1) and its folder with a trailing separator (column 2).
class TForm7 : public vcl::TForm {
public:
    explicit TForm7(vcl::TComponent *owner);
    vcl::TStringGrid *StringGrid1;
    vcl::TButton *Button1;
    vcl::TButton *Button2;
    vcl::TButton *Button3;
    vcl::TButton *Button4;
    vcl::TCheckBox *CheckBox1;
    vcl::TCheckBox *CheckBox2;
    vcl::TCheckBox *CheckBox3;
    vcl::TProgressBar *ProgressBar1;
    vcl::TOpenDialog *OpenDialog1;
    vcl::TPopupMenu *PopupMenu1;
    vcl::TMenuItem *N1;
    vcl::TMenuItem *N2;
    vcl::TMenuItem *N3;

    // The cell of the last right-click on a data cell of the list.
    int ClickedCol = 0;
    int ClickedRow = 0;

    void FormCreate(vcl::TObject *sender);
    void FormShow(vcl::TObject *sender);
    // Showing the window places it first (PlaceBesidePicture), so that it appears there.
    void SetVisible(bool visible) override;
    // Moves the window beside the main window's picture: on the screen, over neither the crop
    // box nor a showing missing-photo list, and over as little of the picture as it can.
    void PlaceBesidePicture();
    void Button1Click(vcl::TObject *sender);
    void Button2Click(vcl::TObject *sender);
    void Button3Click(vcl::TObject *sender);
    void Button4Click(vcl::TObject *sender);
    void StringGrid1MouseUp(vcl::TObject *sender, vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
    void StringGrid1MouseDown(vcl::TObject *sender, vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
    void N1Click(vcl::TObject *sender);
    void N2Click(vcl::TObject *sender);
    void N3Click(vcl::TObject *sender);
    void CheckBox1Click(vcl::TObject *sender);
    void CheckBox2Click(vcl::TObject *sender);
    void CheckBox3Click(vcl::TObject *sender);

    // The picture file of a data row: its folder followed directly by its name; "" for a row
    // without a name or outside the data rows.
    QString PictureOfRow(int row) const;

    // Makes the next crop of the fully automatic batch due. It starts from the event loop once
    // the running handler has returned, so every picture runs at the same call depth; it crops
    // only while a batch runs and the fully automatic box is still ticked.
    void RequestBatchCrop();
    // True while a due crop waits for its turn.
    bool BatchCropPending() const { return cropPending_; }

private:
    void RunBatchCrop();
    bool cropPending_ = false;
};

extern TForm7 *Form7;

// Loads a picture file (JPEG or bitmap, told apart by content, converted to 24 bits) into
// WorkBitmap and applies the stored colour offsets. When the load or the offsets fail,
// WorkBitmap keeps what it held and the error is thrown.
void LoadBatchPicture(const QString &path);

