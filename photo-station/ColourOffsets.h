// Colour offsets of a picture, and the stored offsets applied to a new work picture.
#pragma once

#include "graphics/Bitmap.h"

// What the in-place offset reports to: the progress bar of the colour window.
class OffsetProgress {
public:
    virtual ~OffsetProgress() = default;
    virtual void SetMax(int max) = 0;
    virtual void SetPosition(int position) = 0;
    virtual void SetVisible(bool visible) { (void)visible; }
};

int IntMin(int a, int b);
int IntMax(int a, int b);

// Writes every pixel of Source, offset channel by channel (red on byte 2, green on byte 1, blue
// on byte 0, each result limited to 0..255), to the same place in Target. Source is not changed.
// Throws vcl::Exception when Target is smaller than Source.
void OffsetBitmapRGB(const graphics::Bitmap &source, graphics::Bitmap &target, int red, int green,
                     int blue);

// Offsets every pixel of the bitmap in place. The bar's maximum becomes the height minus one; its
// position follows the finished rows and ends at the maximum. An empty bitmap is left alone.
void OffsetBitmapRGBInPlace(graphics::Bitmap &bitmap, int red, int green, int blue,
                            OffsetProgress *progressBar);

// The stored-offset step for a new work picture: nothing when not enabled or the picture is
// empty; otherwise the bar at 0 and shown, the offsets applied in place, the bar hidden again
// (also when the step fails). Returns true when the offsets were applied.
bool ApplyStoredOffsets(graphics::Bitmap &workBitmap, bool enabled, int red, int green, int blue,
                        OffsetProgress *progressBar);
