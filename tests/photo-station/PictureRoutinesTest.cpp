// Tests of the zoom's resampling: the formula bit for bit, every kernel, memory kept or renewed.
#include "PictureRoutines.h"

#include "base/Exception.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

using graphics::Bitmap;
using graphics::PixelFormat;

namespace {

// The resampling formula written out plainly, one byte at a time, in 64 bits; an axis of one
// target pixel uses a divisor of 1 (so it maps onto the first source column or row).
uint8_t ReferenceByte(const Bitmap &source, int tw, int th, int x, int y, int k)
{
    const int64_t wd = tw > 1 ? tw - 1 : 1, hd = th > 1 ? th - 1 : 1;
    const int64_t ws = source.Width() - 1, hs = source.Height() - 1;
    const int64_t t = y * hs, sy = t / hd, fy = t % hd;
    const int64_t u = x * ws, sx = u / wd, fx = u % wd;
    const int bpp = source.BytesPerPixel();
    const uint8_t *upper = source.ScanLine(int(sy));
    const uint8_t *lower = fy != 0 ? source.ScanLine(int(sy + 1)) : upper;
    const int64_t sx1 = fx != 0 ? sx + 1 : sx;
    const int64_t a = upper[sx * bpp + k], b = upper[sx1 * bpp + k];
    const int64_t c = lower[sx * bpp + k], d = lower[sx1 * bpp + k];
    const int64_t value =
        ((wd - fx) * (hd - fy) * a + fx * (hd - fy) * b + (wd - fx) * fy * c + fx * fy * d + (wd * hd) / 2)
        / (wd * hd);
    return uint8_t(value);
}

Bitmap Reference(const Bitmap &source, int tw, int th)
{
    Bitmap out(tw, th, source.Format());
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x)
            for (int k = 0; k < source.BytesPerPixel(); ++k)
                out.ScanLine(y)[x * source.BytesPerPixel() + k] = ReferenceByte(source, tw, th, x, y, k);
    return out;
}

Bitmap Random(int w, int h, PixelFormat pf, uint32_t seed)
{
    Bitmap bmp(w, h, pf);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w * bmp.BytesPerPixel(); ++i)
            bmp.ScanLine(y)[i] = uint8_t(rng());
    return bmp;
}

// A gray picture (B = G = R) from rows of values.
Bitmap Gray(const std::vector<std::vector<int>> &rows)
{
    Bitmap bmp(int(rows[0].size()), int(rows.size()));
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x)
            for (int k = 0; k < 3; ++k)
                bmp.ScanLine(y)[3 * x + k] = uint8_t(rows[size_t(y)][size_t(x)]);
    return bmp;
}

Bitmap Resampled(const Bitmap &source, int tw, int th)
{
    Bitmap target(tw, th);
    ResampleBitmap(target, source);
    return target;
}

} // namespace

TEST(ResampleBitmap, WorkedVectors)
{
    struct Case {
        const char *what;
        std::vector<std::vector<int>> source;
        int tw, th;
        std::vector<std::vector<int>> want;
    } cases[] = {
        {"2x1 to 3x2", {{0, 1}}, 3, 2, {{0, 1, 1}, {0, 1, 1}}},
        {"half rounds up", {{0, 0}, {0, 2}}, 3, 3, {{0, 0, 0}, {0, 1, 1}, {0, 1, 2}}},
        {"below half rounds down", {{0, 0}, {0, 1}}, 3, 3, {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}}},
        {"diagonal", {{0, 255}, {255, 0}}, 4, 4,
         {{0, 85, 170, 255}, {85, 113, 142, 170}, {170, 142, 113, 85}, {255, 170, 85, 0}}},
        {"reduction", {{0, 100, 200, 255}}, 3, 2, {{0, 150, 255}, {0, 150, 255}}},
        {"single pixel", {{77}}, 3, 2, {{77, 77, 77}, {77, 77, 77}}},
        {"one column wide: the first column", {{10, 90}, {20, 90}, {30, 90}, {40, 90}}, 1, 3, {{10}, {25}, {40}}},
        {"one row high: the first row", {{0, 100, 200, 255}, {9, 9, 9, 9}}, 3, 1, {{0, 150, 255}}},
        {"one pixel", {{5, 6}, {7, 8}}, 1, 1, {{5}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Resampled(Gray(c.source), c.tw, c.th), Gray(c.want)) << c.what;
}

TEST(ResampleBitmap, SameSizeCopiesAndCornersStayAligned)
{
    const Bitmap source = Random(640, 480, PixelFormat::Bit24, 1);
    EXPECT_EQ(Resampled(source, 640, 480), source);

    for (auto size : {std::pair<int, int>{832, 624}, {1280, 960}, {320, 240}, {97, 1000}}) {
        const Bitmap out = Resampled(source, size.first, size.second);
        const int w = out.Width(), h = out.Height();
        auto px = [](const Bitmap &b, int x, int y) {
            const uint8_t *p = b.ScanLine(y) + 3 * x;
            return std::vector<uint8_t>(p, p + 3);
        };
        EXPECT_EQ(px(out, 0, 0), px(source, 0, 0));
        EXPECT_EQ(px(out, w - 1, 0), px(source, 639, 0));
        EXPECT_EQ(px(out, 0, h - 1), px(source, 0, 479));
        EXPECT_EQ(px(out, w - 1, h - 1), px(source, 639, 479));
        EXPECT_EQ(out, Reference(source, w, h)) << w << "x" << h;
    }
}

// Both kernels, the AVX2 one where the machine has it and the portable one everywhere.
void ExpectBothKernelsEqualTheFormula(const Bitmap &source, int tw, int th)
{
    const Bitmap want = Reference(source, tw, th);
    Bitmap fast(tw, th), portable(tw, th);
    ResampleBitmap(fast, source);
    ResampleBitmapPortable(portable, source);
    ASSERT_EQ(fast.Format(), source.Format());
    ASSERT_EQ(fast, want) << source.Width() << "x" << source.Height() << " -> " << tw << "x" << th;
    ASSERT_EQ(portable, want) << "portable " << source.Width() << "x" << source.Height() << " -> " << tw << "x"
                              << th;
}

TEST(ResampleBitmap, ThreadedResultEqualsTheFormula)
{
    std::mt19937 rng(42);
    for (int i = 0; i < 40; ++i) {
        const PixelFormat pf = i % 3 == 0 ? PixelFormat::Bit32 : PixelFormat::Bit24;
        const int sw = 1 + int(rng() % 120), sh = 1 + int(rng() % 90);
        const int tw = 1 + int(rng() % 400), th = 1 + int(rng() % 300);
        const Bitmap source = Random(sw, sh, pf, uint32_t(i));
        ExpectBothKernelsEqualTheFormula(source, tw, th);
    }
    // Large enough for many blocks on every thread.
    const Bitmap source = Random(333, 251, PixelFormat::Bit24, 99);
    EXPECT_EQ(Resampled(source, 1111, 777), Reference(source, 1111, 777));
}

TEST(ResampleBitmap, EdgeShapesEqualTheFormulaInBothFormats)
{
    struct Case {
        int sw, sh, tw, th;
    } cases[] = {
        // one-pixel axes on either side
        {1, 1, 7, 5}, {1, 9, 6, 13}, {9, 1, 13, 6}, {17, 11, 1, 9}, {17, 11, 9, 1}, {1, 1, 1, 1}, {5, 5, 1, 1},
        // odd and even widths, exact copies, neighbouring sizes
        {2, 2, 3, 3}, {63, 47, 64, 48}, {64, 48, 63, 47}, {100, 80, 100, 80}, {101, 3, 99, 3},
        // tall pictures in many blocks: enlarged, halved, nearly kept, reduced hard
        {20, 3000, 26, 3900}, {40, 3001, 20, 1500}, {30, 2500, 29, 2470}, {30, 4000, 31, 700},
        // wider than the AVX2 kernel takes; a source larger than the caches
        {300, 2, 40000, 3}, {1800, 1700, 640, 600},
    };
    for (const PixelFormat pf : {PixelFormat::Bit24, PixelFormat::Bit32})
        for (const Case &c : cases) {
            const Bitmap source = Random(c.sw, c.sh, pf, uint32_t(c.sw * 31 + c.th));
            ExpectBothKernelsEqualTheFormula(source, c.tw, c.th);
        }
}

TEST(ResampleBitmap, HalvingZoomsEqualTheFormulaWithEveryKernel)
{
    // At 50 % even widths put every target pixel but the last two source pixels after the one
    // before; odd widths do so for part of the row only, neighbouring zooms not at all. The AVX2
    // kernels are checked on their own where wider ones would be taken.
    for (const int sw : {1280, 1281, 1279, 642, 13, 12, 11, 10, 7, 6, 4, 2})
        for (const int zoom : {50, 49, 51}) {
            const Bitmap source = Random(sw, 9, PixelFormat::Bit24, uint32_t(sw + zoom));
            const int tw = std::max(sw * zoom / 100, 1);
            ExpectBothKernelsEqualTheFormula(source, tw, 4);
            Bitmap avx2(tw, 4);
            ResampleBitmapAvx2(avx2, source);
            ASSERT_EQ(avx2, Reference(source, tw, 4)) << "AVX2 " << sw << " at " << zoom << " %";
        }
}

TEST(ResampleBitmap, HalvingKernelsEqualTheFormulaOnWholeFramesAndNarrowRows)
{
    // The halving kernel where the processor has it, the AVX-512 ones without it, AVX2 and
    // portable: whole frames in many blocks with even and odd divisors (rows sy and sy + 1 of
    // every target row, halves that round up where a weight is exactly half, the row's last
    // bytes), and rows too narrow for a step's full loads.
    auto expectEveryKernel = [](const Bitmap &source, int tw, int th) {
        ExpectBothKernelsEqualTheFormula(source, tw, th);
        const Bitmap want = Reference(source, tw, th);
        Bitmap avx2(tw, th), avx512(tw, th);
        ResampleBitmapAvx2(avx2, source);
        ResampleBitmapAvx512(avx512, source);
        ASSERT_EQ(avx2, want) << "AVX2 " << source.Width() << " -> " << tw;
        ASSERT_EQ(avx512, want) << "AVX-512 " << source.Width() << " -> " << tw;
    };
    for (const QSize size : {QSize(1280, 720), QSize(1282, 722), QSize(1279, 721), QSize(98, 1000)})
        expectEveryKernel(Random(size.width(), size.height(), PixelFormat::Bit24, uint32_t(size.width())),
                          size.width() / 2, size.height() / 2);
    for (const int sw : {1282, 1281, 1279, 642, 41, 40, 32})
        for (const int zoom : {50, 49, 51})
            expectEveryKernel(Random(sw, 9, PixelFormat::Bit24, uint32_t(sw + zoom)), std::max(sw * zoom / 100, 1), 4);
}

TEST(ResampleBitmap, Avx2KernelsEqualTheFormulaWhereWiderOnesExist)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 40; ++i) {
        const PixelFormat pf = i % 3 == 0 ? PixelFormat::Bit32 : PixelFormat::Bit24;
        const int sw = 1 + int(rng() % 120), sh = 1 + int(rng() % 90);
        const int tw = 1 + int(rng() % 400), th = 1 + int(rng() % 300);
        const Bitmap source = Random(sw, sh, pf, uint32_t(i));
        Bitmap avx2(tw, th);
        ResampleBitmapAvx2(avx2, source);
        ASSERT_EQ(avx2, Reference(source, tw, th)) << sw << "x" << sh << " -> " << tw << "x" << th;
    }
}

TEST(ResampleBitmap, TargetsTooWideForThirtyTwoBitRowsTakeTheFormulaItself)
{
    // Wd >= 2^23: weighed rows would pass 32 bits.
    const Bitmap source = Random(5, 3, PixelFormat::Bit24, 4);
    const int tw = (1 << 23) + 2;
    const Bitmap out = Resampled(source, tw, 2);
    std::mt19937 rng(8);
    for (int i = 0; i < 2000; ++i) {
        const int x = i < 4 ? (i % 2 ? tw - 1 : 0) : int(rng() % uint32_t(tw));
        const int y = i % 2;
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(out.ScanLine(y)[3 * x + k], ReferenceByte(source, tw, 2, x, y, k)) << x << "," << y;
    }
}

TEST(ResampleBitmap, LargeTargetNeedsSixtyFourBitProducts)
{
    // Wd x Hd = 4999 x 4999: the weighted sums pass 2^32.
    const Bitmap source = Gray({{0, 255}, {255, 255}});
    const Bitmap out = Resampled(source, 5000, 5000);
    std::mt19937 rng(5);
    std::vector<std::pair<int, int>> points = {{0, 0}, {4999, 0}, {0, 4999}, {4999, 4999}, {2500, 2500}, {1, 1}, {4998, 4998}};
    for (int i = 0; i < 3000; ++i)
        points.push_back({int(rng() % 5000), int(rng() % 5000)});
    for (auto [x, y] : points)
        for (int k = 0; k < 3; ++k)
            ASSERT_EQ(out.ScanLine(y)[3 * x + k], ReferenceByte(source, 5000, 5000, x, y, k)) << x << "," << y;
    for (int y : {0, 1, 2, 1249, 2500, 3333, 4998, 4999})
        for (int x = 0; x < 5000; ++x)
            ASSERT_EQ(out.ScanLine(y)[3 * x], ReferenceByte(source, 5000, 5000, x, y, 0)) << x << "," << y;

    // Random pixels at the same scale, every byte of twenty whole rows.
    const Bitmap noisy = Random(3, 4, PixelFormat::Bit24, 17);
    const Bitmap big = Resampled(noisy, 4800, 5100);
    for (int i = 0; i < 20; ++i) {
        const int y = int(rng() % 5100);
        for (int x = 0; x < 4800; ++x)
            for (int k = 0; k < 3; ++k)
                ASSERT_EQ(big.ScanLine(y)[3 * x + k], ReferenceByte(noisy, 4800, 5100, x, y, k)) << x << "," << y;
    }
    // Next to the top-left corner the value is tiny but not zero everywhere.
    EXPECT_EQ(out.ScanLine(1)[3], ReferenceByte(source, 5000, 5000, 1, 1, 0));
    EXPECT_EQ(out.ScanLine(2500)[3 * 2500], 191); // (0 + 255 + 255 + 255) / 4 = 191.25
}

TEST(ResampleBitmap, TakesTheSourceFormatAndHandlesDegenerateSizes)
{
    const Bitmap wide = Random(7, 5, PixelFormat::Bit32, 8);
    Bitmap target(11, 9, PixelFormat::Bit24);
    ResampleBitmap(target, wide);
    EXPECT_EQ(target.Format(), PixelFormat::Bit32);
    EXPECT_EQ(target, Reference(wide, 11, 9));

    Bitmap none;
    none.SetSize(3, 3); // a default bitmap sized by the caller
    ResampleBitmap(none, Random(2, 2, PixelFormat::Bit24, 1));
    EXPECT_EQ(none.Format(), PixelFormat::Bit24);

    for (auto size : {std::pair<int, int>{0, 0}, {0, 5}, {5, 0}}) {
        Bitmap empty(size.first, size.second);
        EXPECT_NO_THROW(ResampleBitmap(empty, wide));
        EXPECT_EQ(empty.Width(), size.first);
        EXPECT_EQ(empty.Height(), size.second);
    }
    Bitmap some(4, 4);
    EXPECT_THROW(ResampleBitmap(some, Bitmap()), vcl::Exception);

    Bitmap self = Random(6, 4, PixelFormat::Bit24, 3);
    const Bitmap copy = self;
    ResampleBitmap(self, self);
    EXPECT_EQ(self, copy);
}

TEST(ReuseZoomTarget, TheLastTargetServesAgainOnlyWhenNothingElseHoldsIt)
{
    auto last = std::make_shared<Bitmap>(2000, 1500);
    const Bitmap *bitmap = last.get();
    const uint8_t *memory = last->ScanLine(0);
    // Alone: the same bitmap and memory at the new size.
    std::shared_ptr<Bitmap> target = ReuseZoomTarget(std::move(last), 1990, 1490, PixelFormat::Bit24);
    EXPECT_EQ(target.get(), bitmap);
    EXPECT_EQ(target->ScanLine(0), memory);
    EXPECT_EQ(QSize(target->Width(), target->Height()), QSize(1990, 1490));

    // Shown by a picture: that picture keeps its pixels, the zoom gets a bitmap of its own.
    target->Fill(1, 2, 3);
    const QImage shown = SharedPicture(target);
    std::shared_ptr<Bitmap> next = ReuseZoomTarget(target, 2000, 1500, PixelFormat::Bit24);
    EXPECT_NE(next.get(), target.get());
    EXPECT_EQ(QSize(next->Width(), next->Height()), QSize(2000, 1500));
    EXPECT_EQ(shown.size(), QSize(1990, 1490));
    EXPECT_EQ(shown.pixelColor(1989, 1489), QColor(3, 2, 1));

    // No last target at all.
    std::shared_ptr<Bitmap> fresh = ReuseZoomTarget(nullptr, 5, 4, PixelFormat::Bit32);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->Format(), PixelFormat::Bit32);
    EXPECT_EQ(QSize(fresh->Width(), fresh->Height()), QSize(5, 4));
}
