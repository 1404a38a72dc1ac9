// Scales a camera frame to the size of the window that shows it.
#pragma once

#include "graphics/Bitmap.h"

#include <QImage>
#include <QSize>

#include <vector>

namespace capture {

// Scales 24-bit frames into a 32-bit picture of a fixed size by averaging the frame's pixels that
// fall on each picture pixel (the nearest pixel when enlarging). Keeps its tables and picture
// between frames of the same size.
class FrameScaler {
public:
    // The picture of `frame` at `size`; null when either is empty.
    const QImage &Scale(const graphics::Bitmap &frame, QSize size);

private:
    void Prepare(QSize from, QSize to);

    QSize from_, to_;
    std::vector<int> x0_, x1_, y0_, y1_;
    std::vector<uint64_t> sums_;
    QImage picture_;
};

} // namespace capture
