// Colour offsets: the per-channel rule, into a copy or in place, the progress bar, stored offsets.
#include "ColourOffsets.h"

#include "base/Exception.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <thread>
#include <vector>

using graphics::Bitmap;
using graphics::PixelFormat;

namespace {

// Records what the routines do to the progress bar.
class RecordingBar : public OffsetProgress {
public:
    // Each override records its call and then runs Check, so otherThread flags any call made on a
    // thread other than the one that built the bar; SetMax also keeps the value it was given.
    void SetMax(int max) override { calls.push_back("max " + std::to_string(max)); maxValue = max; Check(); }
    void SetPosition(int position) override
    {
        calls.push_back("pos");
        positions.push_back(position);
        Check();
    }
    void SetVisible(bool visible) override { calls.push_back(visible ? "show" : "hide"); Check(); }

    std::vector<std::string> calls;
    std::vector<int> positions;
    int maxValue = -1;
    bool otherThread = false;

private:
    // The flag never resets once set, and owner_ is taken when the bar is constructed, so the bar
    // must be created on the thread that runs the routine under test.
    void Check() { otherThread = otherThread || std::this_thread::get_id() != owner_; }
    std::thread::id owner_ = std::this_thread::get_id();
};

// Every byte of each row is filled, the fourth byte of a 32-bit pixel included, from a seeded
// generator, so the same seed always gives the same picture; uint8_t keeps the low 8 bits of each
// draw.
Bitmap Random(int w, int h, PixelFormat pf, uint32_t seed)
{
    Bitmap bmp(w, h, pf);
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w * bmp.BytesPerPixel(); ++i)
            bmp.ScanLine(y)[i] = uint8_t(rng());
    return bmp;
}

// Fill takes its bytes in blue, green, red order, the order they sit in memory.
Bitmap OnePixel(uint8_t b, uint8_t g, uint8_t r)
{
    Bitmap bmp(1, 1);
    bmp.Fill(b, g, r);
    return bmp;
}

// Returns the pixel's first three bytes in memory order: blue, green, red. OnePixel(10, 20, 30)
// gives {10, 20, 30}, where 30 is red.
std::vector<int> Bgr(const Bitmap &bmp, int x = 0, int y = 0)
{
    const uint8_t *p = bmp.ScanLine(y) + x * bmp.BytesPerPixel();
    return {p[0], p[1], p[2]};
}

// The channel rule written out for one byte.
int Rule(int v, int d)
{
    // A positive offset clamps at 255 and any other offset clamps at 0. For example, v 200 with d
    // 100 gives 255, and v 30 with d -50 gives 0.
    return d > 0 ? IntMin(255, v + d) : IntMax(0, v + d);
}

} // namespace

TEST(ColourOffsets, IntMinAndIntMax)
{
    EXPECT_EQ(IntMin(3, 7), 3);
    EXPECT_EQ(IntMin(7, 3), 3);
    EXPECT_EQ(IntMin(-4, -4), -4);
    EXPECT_EQ(IntMax(3, 7), 7);
    EXPECT_EQ(IntMax(-7, -3), -3);
    EXPECT_EQ(IntMax(5, 5), 5);
}

TEST(ColourOffsets, ChannelRuleByBytePosition)
{
    // Offsets are given red, green, blue, while bgr and want list bytes blue, green, red. In the
    // last case, INT_MAX on red must give 255, INT_MIN on green must give 0, and 1000 on blue
    // gives 255.
    struct Case { const char *what; std::vector<int> bgr; int r, g, b; std::vector<int> want; } cases[] = {
        {"red 200 + 100", {10, 20, 200}, 100, 0, 0, {10, 20, 255}},
        {"blue 30 - 50", {30, 20, 10}, 0, 0, -50, {0, 20, 10}},
        {"green 250 + 10", {0, 250, 0}, 0, 10, 0, {0, 255, 0}},
        {"green 100 + 10", {0, 100, 0}, 0, 10, 0, {0, 110, 0}},
        {"red offset leaves bytes 0 and 1", {1, 2, 3}, 50, 0, 0, {1, 2, 53}},
        {"green offset leaves bytes 0 and 2", {1, 2, 3}, 0, 50, 0, {1, 52, 3}},
        {"blue offset leaves bytes 1 and 2", {1, 2, 3}, 0, 0, 50, {51, 2, 3}},
        {"zero offsets", {0, 128, 255}, 0, 0, 0, {0, 128, 255}},
        {"offsets beyond the slider range", {100, 100, 100}, INT_MAX, INT_MIN, 1000, {255, 0, 255}},
    };
    for (const auto &c : cases) {
        const Bitmap source = OnePixel(uint8_t(c.bgr[0]), uint8_t(c.bgr[1]), uint8_t(c.bgr[2]));
        Bitmap target(1, 1);
        // Every case runs through both the copying routine and the in-place routine, so both must
        // keep the same rule.
        OffsetBitmapRGB(source, target, c.r, c.g, c.b);
        EXPECT_EQ(Bgr(target), c.want) << c.what;
        Bitmap inPlace = source;
        OffsetBitmapRGBInPlace(inPlace, c.r, c.g, c.b, nullptr);
        EXPECT_EQ(Bgr(inPlace), c.want) << c.what;
    }
    // Every byte value for a spread of offsets, against the rule as written.
    for (int d : {-255, -254, -128, -1, 0, 1, 127, 254, 255}) {
        // Each of the 256 pixels holds its own x position in all three bytes, so one row covers
        // every byte value on every channel.
        Bitmap bmp(256, 1);
        for (int v = 0; v < 256; ++v)
            for (int k = 0; k < 3; ++k)
                bmp.ScanLine(0)[3 * v + k] = uint8_t(v);
        // d / 2 truncates toward zero, so d of -255 gives -127 on blue and 255 gives 127. Red gets
        // d and green gets -d.
        OffsetBitmapRGBInPlace(bmp, d, -d, d / 2, nullptr);
        for (int v = 0; v < 256; ++v)
            ASSERT_EQ(Bgr(bmp, v), (std::vector<int>{Rule(v, d / 2), Rule(v, -d), Rule(v, d)})) << d << " " << v;
    }
}

TEST(ColourOffsets, OffsetCopyLeavesSourceAndDoesNotAccumulate)
{
    const Bitmap work = Random(640, 480, PixelFormat::Bit24, 11);
    const Bitmap before = work;
    Bitmap preview = work;
    OffsetBitmapRGB(work, preview, 50, 0, 0);
    // Both calls read the unchanged work picture, so the second result replaces the first: the
    // preview shows one +80, not +130.
    OffsetBitmapRGB(work, preview, 80, 0, 0);
    EXPECT_EQ(work, before);
    Bitmap once = work;
    OffsetBitmapRGBInPlace(once, 80, 0, 0, nullptr);
    EXPECT_EQ(preview, once);
    OffsetBitmapRGB(work, preview, 0, 0, 0);
    EXPECT_EQ(preview, work) << "back to 0 shows the picture unchanged";

    // A larger target keeps its pixels outside the source's area; a smaller one is refused.
    Bitmap larger(700, 500);
    larger.Fill(1, 2, 3);
    // Only the source's 640 x 480 area is written. Pixels beyond it keep the fill bytes 1, 2, 3.
    OffsetBitmapRGB(work, larger, 10, 10, 10);
    EXPECT_EQ(Bgr(larger, 650, 10), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Bgr(larger, 10, 490), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Bgr(larger, 5, 5)[2], Rule(Bgr(work, 5, 5)[2], 10));
    // A target smaller than the source in either dimension, or empty, is refused with
    // vcl::Exception.
    for (auto size : {std::pair<int, int>{0, 0}, {639, 480}, {640, 479}}) {
        Bitmap small(size.first, size.second);
        EXPECT_THROW(OffsetBitmapRGB(work, small, 1, 1, 1), vcl::Exception);
    }
    Bitmap untouched(2, 2);
    // An empty source writes nothing and does not throw.
    EXPECT_NO_THROW(OffsetBitmapRGB(Bitmap(), untouched, 9, 9, 9));
}

TEST(ColourOffsets, InPlaceEqualsTheRuleOnALargePictureAndAccumulates)
{
    for (PixelFormat pf : {PixelFormat::Bit24, PixelFormat::Bit32}) {
        const Bitmap original = Random(1001, 757, pf, 21);
        Bitmap bmp = original;
        OffsetBitmapRGBInPlace(bmp, 20, -30, 7, nullptr);
        for (int y = 0; y < bmp.Height(); ++y)
            for (int x = 0; x < bmp.Width(); ++x) {
                const uint8_t *o = original.ScanLine(y) + x * bmp.BytesPerPixel();
                const uint8_t *p = bmp.ScanLine(y) + x * bmp.BytesPerPixel();
                ASSERT_EQ(p[0], Rule(o[0], 7));
                ASSERT_EQ(p[1], Rule(o[1], -30));
                ASSERT_EQ(p[2], Rule(o[2], 20));
                if (pf == PixelFormat::Bit32) {
                    // For Bit32 pixels, only the first three bytes change.
                    ASSERT_EQ(p[3], o[3]) << "the X byte is left alone";
                }
            }
    }
    Bitmap twice = OnePixel(0, 0, 100);
    OffsetBitmapRGBInPlace(twice, 20, 0, 0, nullptr);
    // In place, offsets stack: red 100 + 20 + 20 = 140.
    OffsetBitmapRGBInPlace(twice, 20, 0, 0, nullptr);
    EXPECT_EQ(Bgr(twice), (std::vector<int>{0, 0, 140}));
}

TEST(ColourOffsets, ProgressBarRunsToHeightMinusOneOnTheCallingThread)
{
    for (int height : {1, 2, 480, 3000}) {
        Bitmap bmp(64, height);
        RecordingBar bar;
        OffsetBitmapRGBInPlace(bmp, 0, 0, 0, &bar);
        ASSERT_FALSE(bar.calls.empty());
        // The maximum is height - 1, so a one-row picture gives "max 0". Positions never fall and
        // end at the maximum.
        EXPECT_EQ(bar.calls.front(), "max " + std::to_string(height - 1));
        ASSERT_FALSE(bar.positions.empty()) << height;
        EXPECT_EQ(bar.positions.back(), height - 1);
        EXPECT_TRUE(std::is_sorted(bar.positions.begin(), bar.positions.end()));
        EXPECT_GE(bar.positions.front(), 0);
        EXPECT_FALSE(bar.otherThread);
    }
    RecordingBar untouched;
    Bitmap empty;
    // An empty picture makes no call on the bar at all.
    OffsetBitmapRGBInPlace(empty, 5, 5, 5, &untouched);
    EXPECT_TRUE(untouched.calls.empty());
}

TEST(ColourOffsets, ApplyStoredOffsetsOnlyWhenEnabledAndNotEmpty)
{
    Bitmap work = OnePixel(10, 20, 30);
    RecordingBar bar;
    // Disabled offsets leave the picture unchanged and return false. An empty picture returns
    // false even when enabled, without touching the bar.
    EXPECT_FALSE(ApplyStoredOffsets(work, false, 5, 5, 5, &bar));
    EXPECT_EQ(Bgr(work), (std::vector<int>{10, 20, 30}));
    Bitmap empty;
    EXPECT_FALSE(ApplyStoredOffsets(empty, true, 5, 5, 5, &bar));
    EXPECT_TRUE(bar.calls.empty());

    // Blue 10 + 3, green 20 + 2 and red 30 + 1 give 13, 22 and 31. The bar is set to position 0,
    // shown, given max 0, moved to 0 and then hidden.
    EXPECT_TRUE(ApplyStoredOffsets(work, true, 1, 2, 3, &bar));
    EXPECT_EQ(Bgr(work), (std::vector<int>{13, 22, 31}));
    EXPECT_EQ(bar.calls, (std::vector<std::string>{"pos", "show", "max 0", "pos", "hide"}));
    EXPECT_EQ(bar.positions, (std::vector<int>{0, 0}));
    // A null bar is accepted, and the offsets are still applied.
    EXPECT_TRUE(ApplyStoredOffsets(work, true, 1, 1, 1, nullptr));
}
