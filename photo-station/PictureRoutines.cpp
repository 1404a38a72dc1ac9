// Picture routines of the work view: bilinear resampling and bitmap views for drawing.
#include "PictureRoutines.h"

#include "graphics/ParallelRows.h"
#include "vcl/Exception.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    uint64_t half;  // (Wd x Hd) div 2
    double inverse; // 1 / (Wd x Hd)
};

// One source row weighted horizontally for every target byte: (Wd - fx) a + fx b, exact.
template <int B>
void WeighRow(const Job &job, const uint8_t *row, double *out)
{
    for (const Column &column : job.columns) {
        const uint32_t wx1 = column.fx;
        const uint32_t wx0 = uint32_t(job.wd) - wx1;
        const uint8_t *a = row + column.left;
        const uint8_t *b = a + column.right;
        for (int k = 0; k < B; ++k)
            out[k] = double(int64_t(wx0) * a[k] + int64_t(wx1) * b[k]);
        out += B;
    }
}

// out[i] = (w0 upper[i] + w1 lower[i] + half) / D. Every product and sum is an integer below
// 2^41 and so exact in a double; half carries an extra 0.5, which keeps the one rounded step,
// the multiplication by 1 / D (D < 2^31), well inside the right integer: truncation gives the
// exact quotient.
void Blend(const double *upper, const double *lower, double w0, double w1, double half, double inverse,
           uint8_t *out, size_t n)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128d vw0 = _mm_set1_pd(w0), vw1 = _mm_set1_pd(w1), vhalf = _mm_set1_pd(half);
    const __m128d vinverse = _mm_set1_pd(inverse);
    for (; i + 4 <= n; i += 4) {
        const __m128d s0 = _mm_add_pd(
            _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(upper + i), vw0), _mm_mul_pd(_mm_loadu_pd(lower + i), vw1)), vhalf);
        const __m128d s1 = _mm_add_pd(
            _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(upper + i + 2), vw0), _mm_mul_pd(_mm_loadu_pd(lower + i + 2), vw1)),
            vhalf);
        const __m128i q = _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_mul_pd(s0, vinverse)),
                                             _mm_cvttpd_epi32(_mm_mul_pd(s1, vinverse)));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(q, q), _mm_packs_epi32(q, q));
        const int32_t word = _mm_cvtsi128_si32(bytes);
        std::memcpy(out + i, &word, 4);
    }
#endif
    for (; i < n; ++i)
        out[i] = uint8_t(int((w0 * upper[i] + w1 * lower[i] + half) * inverse));
}

// The formula's sum (Wd - fx)(Hd - fy) a + fx (Hd - fy) b + (Wd - fx) fy c + fx fy d is taken
// as (Hd - fy) times the weighted upper row plus fy times the weighted lower row: the same
// integer, and each weighted source row serves every target row between its neighbours.
template <int B>
void ResampleRows(const Job &job, int first, int last)
{
    const size_t bytes = job.columns.size() * B;
    thread_local std::vector<double> buffer;
    buffer.resize(2 * bytes);
    double *upper = buffer.data();
    double *lower = upper + bytes;
    int upperRow = -1, lowerRow = -1;
    const double half = double(job.half) + 0.5;

    for (int y = first; y < last; ++y) {
        const uint64_t t = uint64_t(y) * job.hs;
        const int sy = int(t / job.hd);
        const uint64_t fy = t % job.hd;
        if (upperRow != sy) {
            if (lowerRow == sy) {
                std::swap(upper, lower);
                lowerRow = -1;
            } else {
                WeighRow<B>(job, job.source->ScanLine(sy), upper);
            }
            upperRow = sy;
        }
        if (fy != 0 && lowerRow != sy + 1) {
            WeighRow<B>(job, job.source->ScanLine(sy + 1), lower);
            lowerRow = sy + 1;
        }
        Blend(upper, fy != 0 ? lower : upper, double(job.hd - fy), double(fy), half, job.inverse,
              job.target->ScanLine(y), bytes);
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
        throw vcl::Exception(QStringLiteral("空图片无法缩放."));

    const int bpp = source.BytesPerPixel();
    const uint64_t wd = uint64_t(std::max(tw - 1, 1));
    const uint64_t hd = uint64_t(std::max(th - 1, 1));
    const uint64_t ws = uint64_t(source.Width() - 1);
    // Wd x Hd < 2^31 for every picture a Bitmap can hold, so the sums stay below 2^40.
    Job job{&target, &source, {}, wd, hd, uint64_t(source.Height() - 1), wd * hd / 2, 1.0 / double(wd * hd)};
    job.columns.resize(size_t(tw));
    for (int x = 0; x < tw; ++x) {
        const uint64_t u = uint64_t(x) * ws;
        const uint32_t fx = uint32_t(u % wd);
        job.columns[size_t(x)] = {uint32_t(u / wd) * uint32_t(bpp), fx != 0 ? uint32_t(bpp) : 0u, fx};
    }
    // Blocks of rows large enough to reuse weighted rows and to be worth a thread, small enough
    // to share out evenly.
    const int block = std::max(graphics::RowsPerBlock(tw, 16384),
                               std::min(graphics::RowsPerBlock(tw, 262144), th / (4 * graphics::PictureThreads())));
    graphics::ParallelRows(th, block, [&](int first, int last) {
        if (bpp == 4)
            ResampleRows<4>(job, first, last);
        else
            ResampleRows<3>(job, first, last);
    });
}

QImage SharedPicture(std::shared_ptr<graphics::Bitmap> bitmap)
{
    if (!bitmap || bitmap->Empty())
        return QImage();
    using Holder = std::shared_ptr<graphics::Bitmap>;
    auto *holder = new Holder(std::move(bitmap));
    graphics::Bitmap &b = **holder;
    QImage image(b.ScanLine(0), b.Width(), b.Height(), b.Stride(),
                 b.Format() == graphics::PixelFormat::Bit32 ? QImage::Format_RGB32 : QImage::Format_BGR888,
                 [](void *info) { delete static_cast<Holder *>(info); }, holder);
    if (image.isNull())
        delete holder; // the image took nothing over
    return image;
}

QImage PictureOf(graphics::Bitmap &&bitmap)
{
    return SharedPicture(std::make_shared<graphics::Bitmap>(std::move(bitmap)));
}
