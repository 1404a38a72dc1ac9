#pragma once

#include "graphics/Bitmap.h"

// Scales Source into Target, which already has its new size: bilinear, corners aligned (Target's
// first and last rows and columns fall on Source's), in integer arithmetic with halves rounded
// up; a Target of Source's size becomes an exact copy. Target takes Source's pixel format; every
// byte of a pixel is interpolated on its own. A Target one pixel wide (or high) takes Source's
// first column (row) along that axis; an empty Target is left as it is. Throws vcl::Exception
// when Source is empty and Target is not.
void ResampleBitmap(graphics::Bitmap &target, const graphics::Bitmap &source);
