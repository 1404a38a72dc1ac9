// Tests of the bitmaps: formats, rows, conversions to and from pictures, memory kept on resizing.
#include "base/Exception.h"
#include "graphics/Bitmap.h"

#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include <vector>

using graphics::Bitmap;
using graphics::PixelFormat;

namespace {

// Writes blue, green and red into the first three bytes of the pixel at x * BytesPerPixel() in row
// y. In a 32-bit bitmap the fourth byte is left as it was. No bounds check is made beyond what
// ScanLine does for the row.
void SetPixel(Bitmap &bmp, int x, int y, uint8_t b, uint8_t g, uint8_t r)
{
    uint8_t *p = bmp.ScanLine(y) + x * bmp.BytesPerPixel();
    p[0] = b;
    p[1] = g;
    p[2] = r;
}

// Returns every byte of the pixel, so the vector has three entries for Bit24 and four for Bit32,
// the fourth being the alpha byte.
std::vector<uint8_t> Pixel(const Bitmap &bmp, int x, int y)
{
    const uint8_t *p = bmp.ScanLine(y) + x * bmp.BytesPerPixel();
    return std::vector<uint8_t>(p, p + bmp.BytesPerPixel());
}

} // namespace

TEST(Bitmap, SizesFormatsAndRowLayout)
{
    // A default bitmap has format None but already reports 3 bytes per pixel, the same as Bit24.
    Bitmap none;
    EXPECT_TRUE(none.Empty());
    EXPECT_EQ(none.Format(), PixelFormat::None);
    EXPECT_EQ(none.BytesPerPixel(), 3);
    // A width alone does not make the bitmap non-empty; both sides must be above zero.
    none.SetWidth(5);
    EXPECT_TRUE(none.Empty());
    none.SetHeight(2);
    EXPECT_FALSE(none.Empty());
    EXPECT_EQ(none.Format(), PixelFormat::Bit24) << "None becomes 24 bits once sized";

    // Rows are padded to a multiple of 4 bytes. For example, 5 pixels at 24 bits are 15 bytes,
    // rounded up to 16; 7 pixels are 21 bytes, rounded up to 24; 1 pixel is 3 bytes, rounded up to
    // 4. At 32 bits, 5 pixels are already 20 bytes.
    struct Case { int w; PixelFormat pf; int stride; } cases[] = {
        {1, PixelFormat::Bit24, 4}, {4, PixelFormat::Bit24, 12}, {5, PixelFormat::Bit24, 16},
        {7, PixelFormat::Bit24, 24}, {5, PixelFormat::Bit32, 20},
    };
    for (const auto &c : cases) {
        Bitmap bmp(c.w, 3, c.pf);
        EXPECT_EQ(bmp.Stride(), c.stride) << c.w;
        // The distance between the start of two neighbouring rows must equal Stride(), so rows are
        // stored top to bottom with no gaps beyond the padding.
        EXPECT_EQ(bmp.ScanLine(1) - bmp.ScanLine(0), c.stride);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(bmp.ScanLine(2)) % 4, 0u);
    }
    // A height of zero gives an empty bitmap even with a width of 10. It has no row 0 to return.
    Bitmap zeroHigh(10, 0);
    EXPECT_TRUE(zeroHigh.Empty());
    EXPECT_THROW(zeroHigh.ScanLine(0), vcl::Exception);
}

TEST(Bitmap, RefusesBadSizesAndRows)
{
    EXPECT_THROW(Bitmap(-1, 5), vcl::Exception);
    EXPECT_THROW(Bitmap(5, -1), vcl::Exception);
    // Above the pixel budget: refused before any allocation.
    EXPECT_THROW(Bitmap(20001, 20000), vcl::Exception);
    // Here width times height is far beyond the pixel budget and beyond the range of an int. The
    // bitmap must refuse it rather than accept a small size produced by overflow.
    EXPECT_THROW(Bitmap(2147483647, 2147483647), vcl::Exception);
    Bitmap bmp(4, 3);
    EXPECT_THROW(bmp.SetSize(100000, 100000), vcl::Exception);
    EXPECT_EQ(bmp.Width(), 4) << "a refused size leaves the bitmap as it was";
    // Valid rows of this 3-row bitmap are 0 to 2. Both -1 and 3 must throw, and the const overload
    // checks the same range.
    EXPECT_THROW(bmp.ScanLine(-1), vcl::Exception);
    EXPECT_THROW(bmp.ScanLine(3), vcl::Exception);
    const Bitmap &cbmp = bmp;
    EXPECT_THROW(cbmp.ScanLine(3), vcl::Exception);
    EXPECT_NO_THROW(cbmp.ScanLine(2));
}

TEST(Bitmap, ResizeKeepsTopLeftAndFormatChangeKeepsPixels)
{
    Bitmap bmp(3, 2);
    // Every pixel gets a distinct pattern, so a moved or shifted pixel shows up when the copy is
    // compared. The pixel at (2,1), for example, holds blue 20, green 20 and red 4.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            SetPixel(bmp, x, y, uint8_t(10 * x), uint8_t(20 * y), uint8_t(x + y + 1));
    Bitmap grown = bmp;
    grown.SetSize(4, 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(Pixel(grown, x, y), Pixel(bmp, x, y));
    // The column and the row added by growing to 4x3 must be black, not left-over memory.
    EXPECT_EQ(Pixel(grown, 3, 0), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(Pixel(grown, 0, 2), (std::vector<uint8_t>{0, 0, 0}));

    Bitmap wide = bmp;
    wide.SetPixelFormat(PixelFormat::Bit32);
    EXPECT_EQ(wide.Format(), PixelFormat::Bit32);
    // Converting to 32 bits keeps blue 20, green 20 and red 4 from (2,1) and adds an alpha byte of
    // 255.
    EXPECT_EQ(Pixel(wide, 2, 1), (std::vector<uint8_t>{20, 20, 4, 255}));
    wide.SetPixelFormat(PixelFormat::Bit24);
    // The round trip 24 → 32 → 24 must give back exactly the original bytes.
    EXPECT_EQ(wide, bmp);
    // A new 32-bit bitmap starts as black with full alpha.
    EXPECT_EQ(Pixel(Bitmap(2, 2, PixelFormat::Bit32), 1, 1), (std::vector<uint8_t>{0, 0, 0, 255}));
}

TEST(Bitmap, QImageViewCopyAndConversion)
{
    for (PixelFormat pf : {PixelFormat::Bit24, PixelFormat::Bit32}) {
        Bitmap bmp(3, 2, pf);
        SetPixel(bmp, 0, 0, 1, 2, 3);     // blue 1, green 2, red 3
        SetPixel(bmp, 2, 1, 200, 100, 50);
        const QImage view = bmp.View();
        // The view points at row 0 of the bitmap itself, so it is only valid while the bitmap
        // lives and keeps its memory.
        EXPECT_EQ(view.constBits(), bmp.ScanLine(0)) << "the view shares the bitmap's memory";
        EXPECT_EQ(view.format(), pf == PixelFormat::Bit24 ? QImage::Format_BGR888 : QImage::Format_RGB32);
        // Bytes are stored blue first, so the bytes 1, 2, 3 read back through QImage as red 3,
        // green 2, blue 1.
        EXPECT_EQ(view.pixel(0, 0), qRgb(3, 2, 1));
        EXPECT_EQ(view.pixel(2, 1), qRgb(50, 100, 200));

        QImage copy = bmp.ToQImage();
        // This changes the bitmap after the copy was taken. The copy must still hold the old
        // colour.
        SetPixel(bmp, 0, 0, 9, 9, 9);
        EXPECT_EQ(copy.pixel(0, 0), qRgb(3, 2, 1)) << "ToQImage is a deep copy";
    }

    // The fill has alpha 128. The conversion below drops alpha and keeps the colour channels
    // unchanged, giving bytes 30, 20, 10 rather than a blend.
    QImage argb(2, 2, QImage::Format_ARGB32);
    argb.fill(qRgba(10, 20, 30, 128));
    argb.setPixel(1, 0, qRgba(255, 0, 0, 255));
    const Bitmap fromArgb = Bitmap::FromQImage(argb);
    EXPECT_EQ(fromArgb.Format(), PixelFormat::Bit24);
    EXPECT_EQ(Pixel(fromArgb, 1, 0), (std::vector<uint8_t>{0, 0, 255}));
    EXPECT_EQ(Pixel(fromArgb, 0, 1), (std::vector<uint8_t>{30, 20, 10}));

    QImage gray(3, 1, QImage::Format_Grayscale8);
    gray.fill(77);
    // A grey value is spread into all three channels.
    EXPECT_EQ(Pixel(Bitmap::FromQImage(gray), 2, 0), (std::vector<uint8_t>{77, 77, 77}));
    // A null QImage converts to an empty bitmap instead of throwing.
    EXPECT_TRUE(Bitmap::FromQImage(QImage()).Empty());
}

TEST(Bitmap, FillAndEquality)
{
    Bitmap a(5, 3), b(5, 3);
    a.Fill(1, 2, 3);
    // A new bitmap is zero-filled, so after filling only `a` the two differ.
    EXPECT_NE(a, b);
    b.Fill(1, 2, 3);
    EXPECT_EQ(a, b);
    EXPECT_EQ(Pixel(a, 4, 2), (std::vector<uint8_t>{1, 2, 3}));
    Bitmap c(5, 3, PixelFormat::Bit32);
    c.Fill(1, 2, 3);
    EXPECT_EQ(Pixel(c, 4, 2), (std::vector<uint8_t>{1, 2, 3, 255}));
    // Equality also compares the format: the same colours at 24 and 32 bits are unequal.
    EXPECT_NE(a, c);
}

TEST(Bitmap, LargePicturesAreBlackWhenTheirMemoryWasUsedBefore)
{
    // Large pictures take their memory from pictures of the same size released before them.
    Bitmap black(2000, 1500);
    // 2000x1500 at 24 bits is 9,000,000 bytes. `black` is the reference that every new or grown
    // bitmap of that size must match.
    black.Fill(0, 0, 0);
    for (int round = 0; round < 3; ++round) {
        {
            Bitmap used(2000, 1500);
            used.Fill(0xAB, 0xCD, 0xEF);
            // The copy and `used` both release memory filled with non-black colours when the block
            // ends.
            Bitmap copy(used);
        }
        // A new bitmap must be black even if it takes memory that a released bitmap filled with
        // other colours.
        EXPECT_EQ(Bitmap(2000, 1500), black);
        Bitmap grown(2000, 1499);
        grown.Fill(0, 0, 0);
        {
            Bitmap used(2000, 1500);
            used.Fill(1, 2, 3);
        }
        // Growing by one row may reuse memory that was filled with 1, 2, 3. The added row must
        // still come out black.
        grown.SetSize(2000, 1500);
        EXPECT_EQ(grown, black);
    }
}

TEST(Bitmap, ReshapeKeepsItsMemoryWhereTheNewSizeFitsAndGivesItBackFarBelow)
{
    // A small picture (heap memory) and a large one (a mapping of its own).
    for (const int width : {400, 3000}) {
        Bitmap bmp(width, 2000);
        const uint8_t *memory = bmp.ScanLine(0);
        const size_t held = bmp.Capacity();
        // For width 400 this is 400 * 3 * 2000 = 2,400,000 bytes. For width 3000 it is 18,000,000
        // bytes.
        ASSERT_GE(held, size_t(width) * 3 * 2000);
        struct Step {
            int w, h;
            PixelFormat pf;
            bool kept;
        } steps[] = {
            {width - 7, 1990, PixelFormat::Bit24, true},           // smaller, odd stride
            {width, 2000, PixelFormat::Bit24, true},               // back to the full size
            {width * 3 / 4, 2000, PixelFormat::Bit32, true},       // same bytes in another format
            {width / 2, 1100, PixelFormat::Bit24, true},           // above a quarter still keeps it
            {width / 4, 1000, PixelFormat::Bit24, false},          // far below: new memory
        };
        // The steps run in order, so each one starts from the memory the previous step left. With
        // width 400, 200x1100 needs 660,000 bytes, above a quarter of 2,400,000 (600,000), so the
        // memory is kept. 100x1000 needs 300,000 bytes, so it gets new memory. Width 3000 works
        // the same way: 4,950,000 against 4,500,000, then 2,250,000.
        for (const Step &s : steps) {
            bmp.Reshape(s.w, s.h, s.pf);
            ASSERT_EQ(bmp.Width(), s.w);
            ASSERT_EQ(bmp.Height(), s.h);
            ASSERT_EQ(bmp.Format(), s.pf);
            EXPECT_EQ(bmp.ScanLine(0) == memory, s.kept) << width << ": " << s.w << "x" << s.h;
            // Rows are laid out at the new size: every pixel holds what was written into it.
            Bitmap want(s.w, s.h, s.pf);
            // Only every 7th row and every 5th column get a pattern. The loop below zeroes the
            // rest, so bytes left over from the previous shape cannot make the comparison pass or
            // fail by chance.
            for (int y = 0; y < s.h; y += 7)
                for (int x = 0; x < s.w; x += 5) {
                    SetPixel(bmp, x, y, uint8_t(x), uint8_t(y), uint8_t(x + y));
                    SetPixel(want, x, y, uint8_t(x), uint8_t(y), uint8_t(x + y));
                }
            for (int y = 0; y < s.h; ++y)
                for (int x = 0; x < s.w; ++x)
                    if ((y % 7 != 0 || x % 5 != 0))
                        SetPixel(bmp, x, y, 0, 0, 0);
            // `want` was built new as Bit32, so its alpha bytes are 255. The reused memory is
            // given the same alpha before the two are compared.
            if (s.pf == PixelFormat::Bit32)
                for (int y = 0; y < s.h; ++y)
                    for (int x = 0; x < s.w; ++x)
                        bmp.ScanLine(y)[4 * x + 3] = 255;
            EXPECT_EQ(bmp, want) << width << ": " << s.w << "x" << s.h;
        }
        // Growing gives new memory with room beyond the new size; a zero size holds none.
        bmp.Reshape(width + 100, 2000, PixelFormat::Bit24);
        // After growing, the capacity is at least the new size, here (width + 100) * 3 * 2000
        // bytes.
        EXPECT_GE(bmp.Capacity(), size_t(width + 100) * 3 * 2000);
        bmp.Reshape(0, 5, PixelFormat::Bit24);
        EXPECT_TRUE(bmp.Empty());
        EXPECT_EQ(bmp.Capacity(), 0u);
        // A negative width is refused by Reshape as it is by the constructor.
        EXPECT_THROW(bmp.Reshape(-1, 5, PixelFormat::Bit24), vcl::Exception);
    }
}
