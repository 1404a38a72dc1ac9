// Scaling of camera frames for the live picture.
#include "FrameScaler.h"

#include <algorithm>

namespace capture {

namespace {
// Maps each output index to a half-open range of source indices [first, last), always at least one
// wide. Shrinking 5 to 2 gives [0,2) and [2,5). Enlarging 2 to 5 gives [0,1) three times, then
// [1,2) twice, so each output pixel copies the nearest source pixel.
void Spans(int from, int to, std::vector<int> &first, std::vector<int> &last)
{
    first.resize(size_t(to));
    last.resize(size_t(to));
    for (int i = 0; i < to; ++i) {
        first[size_t(i)] = int(int64_t(i) * from / to);
        last[size_t(i)] = std::max(first[size_t(i)] + 1, int(int64_t(i + 1) * from / to));
    }
}
} // namespace

void FrameScaler::Prepare(QSize from, QSize to)
{
    // The tables and the picture are kept while both sizes stay the same. The null check makes the
    // first call build them.
    if (from == from_ && to == to_ && !picture_.isNull())
        return;
    from_ = from;
    to_ = to;
    Spans(from.width(), to.width(), x0_, x1_);
    Spans(from.height(), to.height(), y0_, y1_);
    // Three 64-bit sums (blue, green, red) per output column, cleared again for each output row.
    sums_.assign(size_t(to.width()) * 3, 0);
    picture_ = QImage(to, QImage::Format_RGB32);
}

const QImage &FrameScaler::Scale(const graphics::Bitmap &frame, QSize size)
{
    static const QImage none;
    // The shared empty image stands for an empty frame, an empty size, or any format other than
    // 24-bit.
    if (frame.Empty() || size.isEmpty() || frame.Format() != graphics::PixelFormat::Bit24)
        return none;
    Prepare(QSize(frame.Width(), frame.Height()), size);
    const int dw = size.width();
    for (int dy = 0; dy < size.height(); ++dy) {
        std::fill(sums_.begin(), sums_.end(), 0);
        const int sy0 = y0_[size_t(dy)], sy1 = y1_[size_t(dy)];
        // Adds up every source row of this output row's span, column span by column span, into
        // `sums_`.
        for (int sy = sy0; sy < sy1; ++sy) {
            const uint8_t *row = frame.ScanLine(sy);
            uint64_t *sum = sums_.data();
            for (int dx = 0; dx < dw; ++dx, sum += 3) {
                const uint8_t *p = row + x0_[size_t(dx)] * 3;
                const uint8_t *end = row + x1_[size_t(dx)] * 3;
                uint32_t b = 0, g = 0, r = 0;
                for (; p < end; p += 3) {
                    b += p[0];
                    g += p[1];
                    r += p[2];
                }
                sum[0] += b;
                sum[1] += g;
                sum[2] += r;
            }
        }
        auto *out = reinterpret_cast<uint32_t *>(picture_.scanLine(dy));
        const uint64_t *sum = sums_.data();
        for (int dx = 0; dx < dw; ++dx, sum += 3) {
            // The average is rounded to nearest. For example, an area of 6 with a sum of 100 gives
            // (100 + 3) / 6 = 17.
            const uint64_t area = uint64_t(x1_[size_t(dx)] - x0_[size_t(dx)]) * uint64_t(sy1 - sy0);
            const uint64_t half = area / 2;
            out[dx] = 0xFF000000u | uint32_t((sum[2] + half) / area) << 16 | uint32_t((sum[1] + half) / area) << 8 |
                      uint32_t((sum[0] + half) / area);
        }
    }
    // The reference is to the scaler's own picture, and the next Scale overwrites it.
    return picture_;
}

} // namespace capture
