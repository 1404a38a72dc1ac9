// The crop box, the photo formats and the crop of the main window.
#pragma once

#include "graphics/Bitmap.h"

#include <QRect>
#include <QString>

// One fixed photo format of the format box: the crop box's size in pixels of the view.
struct PhotoFormat {
    const char *name;
    int width;
    int height;
};

// The fixed format named exactly (with case) by the text, or nullptr ("自定义" and any other text).
const PhotoFormat *FindPhotoFormat(const QString &text);

// Caption of the crop area for a format size: "照片裁剪" + width + "*" + height.
QString CropAreaCaption(int width, int height);

// Sets the crop box and the crop result to a size (height, then width) and the crop area's
// caption.
void SetCropBoxSize(int width, int height);

// Keeps a box on the view, in this order: a view under 10 pixels high puts the box's top at 0,
// one under 10 wide its left at 0; a box above or left of the view moves to its top or left; a
// box reaching below or right of it moves up or left until its bottom or right edge lies on the
// view's. A view smaller than the box leaves the box reaching beyond it at the top or left.
QRect KeepBoxOnPicture(const QRect &box, const QRect &view);

// Runs KeepBoxOnPicture on the main window's crop box with the view's current bounds.
void KeepCropBoxOnPicture();

// Where the crop reads in the view's picture for a box position: the box's position less the
// view's where the view is scrolled out (negative), else the box's position itself.
QPoint CropSourceOrigin(const QPoint &box, const QPoint &view);

// A 24-bit bitmap of width x height holding the source's pixels from (left, top) one to one.
// Only the part that lies on the source is read; the rest is white. Throws vcl::Exception for a
// size the bitmap cannot hold.
graphics::Bitmap CutFromPicture(const graphics::Bitmap &source, int left, int top, int width, int height);

// The work picture was replaced as a whole (the batch's next picture, or none): the crop under
// way no longer makes its view's pixels the work picture.
void WorkPictureReplaced();

// The naming rules: writes the proposed photo name for the roster's current row into
// Form1->Edit1 (may ask about empty roster cells).
