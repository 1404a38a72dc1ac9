// The photo confirm window "照片确认" (TForm2) and the photo file's density and atomic write.
#pragma once

#include "WindowDesign.h"

#include "graphics/Bitmap.h"
#include "vcl/Grids.h"
#include "vcl/StdCtrls.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class TForm2 : public vcl::TForm {
public:
    explicit TForm2(vcl::TComponent *owner);
    vcl::TImage *Image1;
    vcl::TLabel *Label1;
    vcl::TLabel *Label2;
    vcl::TLabel *Label3;
    vcl::TLabel *Label4;
    vcl::TLabel *Label5;
    vcl::TLabel *Label6;
    vcl::TLabel *Label7;
    vcl::TLabel *Label8;
    vcl::TLabel *Label10;
    vcl::TEdit *Edit1;
    vcl::TLabel *Label12;
    vcl::TLabel *Label11;
    vcl::TLabel *Label9;
    vcl::TButton *Button1;
    vcl::TButton *Button2;

    // Roster row the photo on show was cropped for (-1 before the first filling): the save flags
    // this row and moves on from it.
    int CroppedRow = -1;
    // The crop result and the path the window was filled with: what "保存(&S)" writes.
    graphics::Bitmap Photo;
    QString PhotoPath;

    void FormCreate(vcl::TObject *sender);
    void FormShow(vcl::TObject *sender);
    void FormClose(vcl::TObject *sender, vcl::TCloseAction &action);
    void Edit1KeyPress(vcl::TObject *sender, QChar &key);
    void Edit1Change(vcl::TObject *sender);
    void Button1Click(vcl::TObject *sender);
    void Button2Click(vcl::TObject *sender);

    // Fills the window without showing it; in a batch that skips the window it then saves.
    void PrepareConfirm();
    // Takes the crop result, the roster row and the path, and shows the estimate.
    void FillWindow();

    // A show request for a window that is already open fills it again with the latest crop.
    void SetVisible(bool visible) override;

private:
    // Compresses Photo at the quality and shows the size; `unit` ends the caption.
    void ShowEstimate(int quality, const QString &unit);
    // Photo compressed at a quality, as the estimate last made it (the save writes these bytes
    // when the quality is the same); emptied when Photo changes.
    QByteArray estimateJpeg_;
    int estimateQuality_ = 0;
    // The quality box as an integer; throws the conversion error for an empty or non-numeric box.
    int Quality() const;
    // After a photo accepted during a batch: the next picture of the list into the view and, in
    // the fully automatic mode, the progress and the next crop made due. Without a next student
    // the batch ends while pictures are left, and the operator is told how many.
    void ContinueBatch(bool nextStudent);
};

extern TForm2 *Form2;

// The size limit in bytes: 1000 times the value of the limit box (in units of 1000 bytes).
int64_t PhotoSizeLimit();
// The dots per inch written into a photo: the dpi box, or 381 when that is below 1.
int PhotoDpi();
// Bytes as thousands with two decimals, halves up: 60004 -> "60.00", 60005 -> "60.01".
QString FormatKb(int64_t bytes);

// Writes the density unit "dots per inch" and the two densities (low 16 bits, high byte first)
// after the first "JFIF\0" found in the first 50 bytes of the file; a file without it stays
// unchanged. Throws vcl::Exception when the file cannot be opened or written.
void SetJpegDensity(const QString &path, int xDensity, int yDensity);
// Writes the bytes to the path through a temporary file in the same folder that replaces the
// target only when complete. Throws vcl::Exception naming the path and the system's reason.
void WritePhotoFile(const QString &path, const QByteArray &bytes);
