#include "PictureRoutines.h"

#include "graphics/ExactDivider.h"
#include "graphics/ParallelRows.h"
#include "vcl/Exception.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

struct Column {
    uint32_t left;  // byte offset of the source column sx
    uint32_t right; // 0, or the pixel size when the column sx + 1 has a weight
    uint32_t fx;    // horizontal remainder
};

struct Job {
    graphics::Bitmap *target;
    const graphics::Bitmap *source;
    std::vector<Column> columns;
    uint64_t wd, hd, hs; // Wd and Hd at least 1 (a one-pixel axis maps onto the first source column/row)
    uint64_t half;
    graphics::ExactDivider divide;
};

template <int B>
void ResampleRows(const Job &job, int first, int last)
{
    const int width = job.target->Width();
    for (int y = first; y < last; ++y) {
        const uint64_t t = uint64_t(y) * job.hs;
        const int sy = int(t / job.hd);
        const uint64_t fy = t % job.hd;
        const uint8_t *upper = job.source->ScanLine(sy);
        const uint8_t *lower = fy != 0 ? job.source->ScanLine(sy + 1) : upper;
        const uint64_t wy0 = job.hd - fy;
        const uint64_t wy1 = fy;
        uint8_t *out = job.target->ScanLine(y);
        const Column *column = job.columns.data();
        for (int x = 0; x < width; ++x, ++column, out += B) {
            const uint64_t wx1 = column->fx;
            const uint64_t wx0 = job.wd - wx1;
            const uint64_t wa = wx0 * wy0, wb = wx1 * wy0, wc = wx0 * wy1, wd = wx1 * wy1;
            const uint8_t *a = upper + column->left;
            const uint8_t *b = a + column->right;
            const uint8_t *c = lower + column->left;
            const uint8_t *d = c + column->right;
            for (int k = 0; k < B; ++k)
                out[k] = uint8_t(job.divide.Divide(wa * a[k] + wb * b[k] + wc * c[k] + wd * d[k] + job.half));
        }
    }
}

} // namespace

void ResampleBitmap(graphics::Bitmap &target, const graphics::Bitmap &source)
{
    if (&target == &source)
        return; // same size, so an exact copy of itself
    const int tw = target.Width(), th = target.Height();
    if (target.Format() != source.Format() && source.Format() != graphics::PixelFormat::None)
        target = graphics::Bitmap(tw, th, source.Format());
    if (target.Empty())
        return;
    if (source.Empty())
        throw vcl::Exception(QStringLiteral("Cannot resample an empty picture."));

    const int bpp = source.BytesPerPixel();
    const uint64_t wd = uint64_t(std::max(tw - 1, 1));
    const uint64_t hd = uint64_t(std::max(th - 1, 1));
    const uint64_t ws = uint64_t(source.Width() - 1);
    // Wd x Hd < 2^31 for every picture a Bitmap can hold, so the sums stay below 2^40.
    Job job{&target, &source, {}, wd, hd, uint64_t(source.Height() - 1), wd * hd / 2, graphics::ExactDivider(wd * hd)};
    job.columns.resize(size_t(tw));
    for (int x = 0; x < tw; ++x) {
        const uint64_t u = uint64_t(x) * ws;
        const uint32_t fx = uint32_t(u % wd);
        job.columns[size_t(x)] = {uint32_t(u / wd) * uint32_t(bpp), fx != 0 ? uint32_t(bpp) : 0u, fx};
    }
    graphics::ParallelRows(th, graphics::RowsPerBlock(tw), [&](int first, int last) {
        if (bpp == 4)
            ResampleRows<4>(job, first, last);
        else
            ResampleRows<3>(job, first, last);
    });
}
