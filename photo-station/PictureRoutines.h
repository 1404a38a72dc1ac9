// Picture routines of the work view: bilinear resampling and bitmap views for drawing.
#pragma once

#include "graphics/Bitmap.h"

#include <QImage>

#include <memory>

// Scales Source into Target, which already has its new size: bilinear, corners aligned (Target's
// first and last rows and columns fall on Source's), in integer arithmetic with halves rounded
// up; a Target of Source's size becomes an exact copy. Target takes Source's pixel format; every
// byte of a pixel is interpolated on its own. A Target one pixel wide (or high) takes Source's
// first column (row) along that axis; an empty Target is left as it is. Throws vcl::Exception
// when Source is empty and Target is not.
void ResampleBitmap(graphics::Bitmap &target, const graphics::Bitmap &source);
// The same with the kernels that need no AVX2, so that tests check them on every machine.
void ResampleBitmapPortable(graphics::Bitmap &target, const graphics::Bitmap &source);
// The same with the AVX2 kernels where the processor has them (never the AVX-512 ones), so that
// tests check them on machines that have both.
void ResampleBitmapAvx2(graphics::Bitmap &target, const graphics::Bitmap &source);
// The same with the AVX-512 kernels that need no VBMI, where the processor has AVX-512.
void ResampleBitmapAvx512(graphics::Bitmap &target, const graphics::Bitmap &source);

// The target of the next zoom: Last itself with the new size and format when nothing else holds
// it, so that its memory serves again where it fits (Bitmap::Reshape); else a new bitmap. The
// pixels are all to be written by the caller.
std::shared_ptr<graphics::Bitmap> ReuseZoomTarget(std::shared_ptr<graphics::Bitmap> last, int width, int height,
                                                  graphics::PixelFormat format);

// A QImage over the bitmap's own pixels, without a copy, that keeps the bitmap alive as long as
// any copy of the image lives. Pixels written into the bitmap later show through every such
// image. Null for an empty bitmap.
QImage SharedPicture(std::shared_ptr<graphics::Bitmap> bitmap);
// The same for a bitmap handed over whole.
QImage PictureOf(graphics::Bitmap &&bitmap);
