// Colour offsets of a picture: per-channel offsets into a copy or in place, with progress.
#include "ColourOffsets.h"

#include "base/Exception.h"
#include "graphics/ParallelRows.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

using Table = std::array<uint8_t, 256>;

// The channel rule for every byte value: a positive offset can only reach 255, zero or a
// negative one only 0.
Table ChannelTable(int offset)
{
    // Clamping changes no result, since ±255 already drives every value to its limit, and it keeps
    // v + offset from overflowing for extreme ints: 300 becomes 255, so even 0 maps to 255.
    offset = std::clamp(offset, -255, 255);
    Table table{};
    // For offset +20, 250 gives 255 and 100 gives 120; for -30, 10 gives 0 and 200 gives 170.
    for (int v = 0; v < 256; ++v)
        table[size_t(v)] = uint8_t(offset > 0 ? IntMin(255, v + offset) : IntMax(0, v + offset));
    return table;
}

// Built once per call and only read afterwards, so every row block can share one instance.
struct Tables {
    Table blue, green, red;
    Tables(int r, int g, int b) : blue(ChannelTable(b)), green(ChannelTable(g)), red(ChannelTable(r)) {}
};

// SB and TB are the source and target bytes per pixel, fixed at compile time. Only bytes 0 to 2
// are written, so a fourth target byte keeps what it held.
template <int SB, int TB>
void OffsetRows(const Tables &t, const graphics::Bitmap &source, graphics::Bitmap &target, int first,
                int last)
{
    const int width = source.Width();
    for (int y = first; y < last; ++y) {
        const uint8_t *s = source.ScanLine(y);
        uint8_t *d = target.ScanLine(y);
        for (int x = 0; x < width; ++x, s += SB, d += TB) {
            // All three channels are read before any is written, which keeps the in-place call
            // correct when source and target are the same bitmap.
            const uint8_t b = t.blue[s[0]], g = t.green[s[1]], r = t.red[s[2]];
            d[0] = b;
            d[1] = g;
            d[2] = r;
        }
    }
}

// Only 3 and 4 bytes per pixel have a form; the last branch takes every pair the first three miss.
void OffsetRowsAny(const Tables &t, const graphics::Bitmap &source, graphics::Bitmap &target, int first,
                   int last)
{
    const int sb = source.BytesPerPixel(), tb = target.BytesPerPixel();
    if (sb == 3 && tb == 3)
        OffsetRows<3, 3>(t, source, target, first, last);
    else if (sb == 4 && tb == 4)
        OffsetRows<4, 4>(t, source, target, first, last);
    else if (sb == 3)
        OffsetRows<3, 4>(t, source, target, first, last);
    else
        OffsetRows<4, 3>(t, source, target, first, last);
}

} // namespace

int IntMin(int a, int b)
{
    return a < b ? a : b;
}

int IntMax(int a, int b)
{
    return a > b ? a : b;
}

void OffsetBitmapRGB(const graphics::Bitmap &source, graphics::Bitmap &target, int red, int green, int blue)
{
    // An empty source returns before the size check, so the target is neither checked nor touched.
    if (source.Empty())
        return;
    // A larger target is allowed; only its top-left area of the source's size is written.
    if (target.Width() < source.Width() || target.Height() < source.Height())
        throw vcl::Exception(QStringLiteral("颜色预览图(%1 x %2)比图片(%3 x %4)小.")
                                 .arg(target.Width())
                                 .arg(target.Height())
                                 .arg(source.Width())
                                 .arg(source.Height()));
    const Tables tables(red, green, blue);
    // Each call of the lambda handles the rows from first up to but not including last.
    graphics::ParallelRows(source.Height(), graphics::RowsPerBlock(source.Width()),
                           [&](int first, int last) { OffsetRowsAny(tables, source, target, first, last); });
}

void OffsetBitmapRGBInPlace(graphics::Bitmap &bitmap, int red, int green, int blue, OffsetProgress *progressBar)
{
    if (bitmap.Empty())
        return;
    // For a 480-row bitmap the maximum is 479, the index of the last row.
    const int max = bitmap.Height() - 1;
    if (progressBar)
        progressBar->SetMax(max);
    const Tables tables(red, green, blue);
    // Starts at -1, so the first report of one finished row passes the test and shows 0.
    int shown = -1;
    graphics::ParallelRows(
        bitmap.Height(), graphics::RowsPerBlock(bitmap.Width()),
        [&](int first, int last) { OffsetRowsAny(tables, bitmap, bitmap, first, last); },
        [&](int finished) {
            // The position only moves forward: a report of no more rows than already shown is
            // dropped, and 480 finished rows give 479, the maximum.
            if (progressBar && finished - 1 > shown) {
                shown = finished - 1;
                progressBar->SetPosition(shown);
            }
        });
}

bool ApplyStoredOffsets(graphics::Bitmap &workBitmap, bool enabled, int red, int green, int blue,
                        OffsetProgress *progressBar)
{
    if (!enabled || workBitmap.Empty())
        return false;
    // Its destructor runs on the normal return and during unwinding, which hides the bar on both
    // paths.
    struct HideAgain {
        OffsetProgress *bar;
        ~HideAgain()
        {
            if (bar)
                bar->SetVisible(false);
        }
    } hide{progressBar};
    // The bar is reset before it is shown, so it never appears at the previous run's position.
    if (progressBar) {
        progressBar->SetPosition(0);
        progressBar->SetVisible(true);
    }
    OffsetBitmapRGBInPlace(workBitmap, red, green, blue, progressBar);
    return true;
}
