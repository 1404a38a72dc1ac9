// Windows bitmap files: every common depth and compression read, 24-bit files written.
#include "Bmp.h"

#include "Jpeg.h"
#include "PictureFile.h"
#include "base/Exception.h"
#include "base/SystemError.h"

#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cstring>

namespace graphics {

namespace {

// The values of the BMP header's compression field.
enum Compression : uint32_t {
    kRgb = 0,
    kRle8 = 1,
    kRle4 = 2,
    kBitFields = 3,
    kAlphaBitFields = 6,
};

class Reader {
public:
    Reader(const QByteArray &data, const QString &name)
        : data_(reinterpret_cast<const uint8_t *>(data.constData())), size_(size_t(data.size())), name_(name)
    {
    }

    size_t Size() const { return size_; }
    // No bounds check; callers run Need over the range first.
    const uint8_t *At(size_t offset) const { return data_ + offset; }

    // True when `count` bytes from `offset` lie inside the data.
    bool Has(uint64_t offset, uint64_t count) const { return offset <= size_ && count <= size_ - offset; }

    uint32_t U8(size_t offset) const
    {
        Need(offset, 1);
        return data_[offset];
    }
    uint32_t U16(size_t offset) const
    {
        Need(offset, 2);
        // BMP fields are little-endian: the lower byte comes first.
        return uint32_t(data_[offset]) | uint32_t(data_[offset + 1]) << 8;
    }
    uint32_t U32(size_t offset) const
    {
        Need(offset, 4);
        return uint32_t(data_[offset]) | uint32_t(data_[offset + 1]) << 8
               | uint32_t(data_[offset + 2]) << 16 | uint32_t(data_[offset + 3]) << 24;
    }
    // Reinterprets as two's complement, which is how a negative (top-down) height is read.
    int32_t I32(size_t offset) const { return int32_t(U32(offset)); }

    // Has checks offset <= size_ before subtracting, so offset + count is never formed and cannot
    // overflow.
    void Need(uint64_t offset, uint64_t count) const
    {
        if (!Has(offset, count))
            Fail(QStringLiteral("the file is truncated"));
    }

    [[noreturn]] void Fail(const QString &reason) const { throw vcl::Exception(PictureError(name_, reason)); }

private:
    const uint8_t *data_;
    size_t size_;
    QString name_;
};

// One colour channel described by a bit mask, scaled to 0..255.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;

    // `shift` counts the mask's trailing zero bits: mask 0x03E0 gives shift 5 and max 31.
    explicit Channel(uint32_t m = 0) : mask(m)
    {
        if (mask == 0)
            return;
        // Ends because the mask is non-zero, checked above.
        while (!((mask >> shift) & 1u))
            ++shift;
        max = mask >> shift;
    }

    uint8_t operator()(uint32_t pixel) const
    {
        if (max == 0)
            return 0;
        const uint64_t v = (pixel & mask) >> shift;
        // Scales with rounding to 0..255: the 5-bit value 16 gives (16 x 255 + 15) / 31 = 132, and
        // 31 gives 255.
        return uint8_t((v * 255 + max / 2) / max);
    }
};

struct Header {
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bits = 0;
    uint32_t compression = kRgb;
    uint32_t pixelOffset = 0;
    std::array<std::array<uint8_t, 3>, 256> palette{}; // B, G, R; missing entries stay black
    Channel red, green, blue;
};

Header ReadHeader(const Reader &in)
{
    Header h;
    // 26 bytes cover the 14-byte file header plus the 12-byte core header, the smallest accepted.
    in.Need(0, 26);
    if (in.U8(0) != 'B' || in.U8(1) != 'M')
        in.Fail(QStringLiteral("not a bitmap file"));
    h.pixelOffset = in.U32(10);
    const uint32_t infoSize = in.U32(14);
    // The 12-byte core header has 16-bit width and height and no compression or colour count.
    const bool core = infoSize == 12;
    if (!core && infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 64 && infoSize != 108
        && infoSize != 124)
        in.Fail(QStringLiteral("unsupported bitmap header (%1 bytes)").arg(infoSize));
    // Checks that the whole info header is present, so the reads at fixed offsets below stay
    // inside it.
    in.Need(14, infoSize);

    int64_t height;
    uint32_t planes;
    uint32_t colours = 0;
    if (core) {
        h.width = int(in.U16(18));
        // Core heights are unsigned, so such files are always bottom-up.
        height = in.U16(20);
        planes = in.U16(22);
        h.bits = int(in.U16(24));
    } else {
        h.width = in.I32(18);
        height = in.I32(22);
        planes = in.U16(26);
        h.bits = int(in.U16(28));
        h.compression = in.U32(30);
        colours = in.U32(46);
    }
    if (planes != 1)
        in.Fail(QStringLiteral("invalid bitmap header (%1 planes)").arg(planes));
    h.topDown = height < 0;
    // Height is held in 64 bits, so negating the smallest int32 cannot overflow.
    height = height < 0 ? -height : height;
    if (h.width <= 0 || height <= 0)
        in.Fail(QStringLiteral("invalid picture size %1 x %2").arg(h.width).arg(height));
    if (int64_t(h.width) * height > kMaxDecodePixels)
        in.Fail(QStringLiteral("the picture is too large (%1 x %2 pixels, at most %3 million)")
                    .arg(h.width)
                    .arg(height)
                    .arg(kMaxDecodePixels / 1'000'000));
    h.height = int(height);

    const bool formatOk =
        (h.compression == kRgb && (h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 16 || h.bits == 24 || h.bits == 32))
        || (h.compression == kRle8 && h.bits == 8) || (h.compression == kRle4 && h.bits == 4)
        || ((h.compression == kBitFields || h.compression == kAlphaBitFields) && (h.bits == 16 || h.bits == 32));
    // A 64-byte header is accepted only with RGB, RLE8 or RLE4 compression; bit-field codes are
    // rejected for it.
    if (!formatOk || (infoSize == 64 && h.compression > kRle4))
        in.Fail(QStringLiteral("unsupported bitmap format (%1 bits a pixel, compression %2)")
                    .arg(h.bits)
                    .arg(h.compression));
    // DecodeRle writes rows only bottom-up, so top-down run-length files are refused.
    if (h.topDown && (h.compression == kRle8 || h.compression == kRle4))
        in.Fail(QStringLiteral("invalid bitmap: compressed rows must be stored bottom-up"));

    size_t tableOffset = 14 + infoSize;
    if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
        // The masks start at offset 54. In headers of 52 bytes or more they lie inside the header;
        // after a 40-byte header they follow it, so the palette starts 12 bytes later (16 with an
        // alpha mask).
        size_t maskOffset = 14 + 40;
        if (infoSize == 40)
            tableOffset += h.compression == kAlphaBitFields ? 16 : 12;
        h.red = Channel(in.U32(maskOffset));
        h.green = Channel(in.U32(maskOffset + 4));
        h.blue = Channel(in.U32(maskOffset + 8));
    } else if (h.bits == 16) {
        // Without masks, 16-bit pixels are 5-5-5 and 32-bit pixels 8-8-8, red highest.
        h.red = Channel(0x7C00);
        h.green = Channel(0x03E0);
        h.blue = Channel(0x001F);
    } else if (h.bits == 32) {
        h.red = Channel(0x00FF0000);
        h.green = Channel(0x0000FF00);
        h.blue = Channel(0x000000FF);
    }

    if (h.bits <= 8) {
        const uint32_t maxEntries = 1u << h.bits;
        // A count of 0 means the full 2^bits entries; larger counts are capped to fit the
        // 256-entry palette: an 8-bit file claiming 300 colours reads 256.
        uint32_t entries = colours == 0 ? maxEntries : std::min(colours, maxEntries);
        const size_t entrySize = core ? 3 : 4;
        // Some writers count more colours than they store before the pixels: read what is there.
        if (h.pixelOffset > tableOffset)
            entries = std::min<uint64_t>(entries, (h.pixelOffset - tableOffset) / entrySize);
        in.Need(tableOffset, uint64_t(entries) * entrySize);
        for (uint32_t i = 0; i < entries; ++i) {
            const uint8_t *e = in.At(tableOffset + i * entrySize);
            h.palette[i] = {e[0], e[1], e[2]};
        }
    }
    // Checked after the palette: pixel data may not start inside the headers or palette, nor past
    // the end of the file.
    if (h.pixelOffset < tableOffset || h.pixelOffset > in.Size())
        in.Fail(QStringLiteral("invalid offset of the picture data"));
    return h;
}

void DecodeRows(const Reader &in, const Header &h, Bitmap &out)
{
    // Rows are padded to 32 bits: 10 pixels of 4 bits give (40 + 31) / 32 x 4 = 8 bytes.
    const uint64_t rowBytes = (uint64_t(h.width) * h.bits + 31) / 32 * 4;
    // The whole pixel area is checked once, so the unchecked At calls in the loop stay inside the
    // data.
    in.Need(h.pixelOffset, rowBytes * uint64_t(h.height));
    for (int r = 0; r < h.height; ++r) {
        const uint8_t *src = in.At(h.pixelOffset + size_t(r) * size_t(rowBytes));
        // Bottom-up files store the bottom row first, so file row r becomes bitmap row height - 1
        // - r.
        uint8_t *dst = out.ScanLine(h.topDown ? r : h.height - 1 - r);
        switch (h.bits) {
        case 24:
            // 24-bit file rows already have the bitmap's B,G,R order.
            std::memcpy(dst, src, size_t(h.width) * 3);
            break;
        case 32:
        case 16:
            for (int x = 0; x < h.width; ++x, dst += 3) {
                uint32_t v;
                if (h.bits == 32)
                    v = uint32_t(src[4 * x]) | uint32_t(src[4 * x + 1]) << 8 | uint32_t(src[4 * x + 2]) << 16
                        | uint32_t(src[4 * x + 3]) << 24;
                else
                    v = uint32_t(src[2 * x]) | uint32_t(src[2 * x + 1]) << 8;
                dst[0] = h.blue(v);
                dst[1] = h.green(v);
                dst[2] = h.red(v);
            }
            break;
        default: { // 1, 4 or 8 bits with a palette
            const int perByte = 8 / h.bits;
            const uint32_t mask = (1u << h.bits) - 1;
            for (int x = 0; x < h.width; ++x, dst += 3) {
                const uint8_t byte = src[x / perByte];
                // The leftmost pixel sits in the high bits: at 4 bits, x = 0 shifts by 4 and x = 1
                // by 0.
                const int shift = 8 - h.bits * (x % perByte + 1);
                // The index is at most `mask`, at most 255, so it stays inside the palette;
                // entries the file did not store are black.
                const auto &c = h.palette[(byte >> shift) & mask];
                dst[0] = c[0];
                dst[1] = c[1];
                dst[2] = c[2];
            }
            break;
        }
        }
    }
}

// Run-length encoded 4- and 8-bit pictures (always bottom-up). Pixels that the runs skip stay
// black; runs past the right edge are clipped.
void DecodeRle(const Reader &in, const Header &h, Bitmap &out)
{
    const bool four = h.compression == kRle4;
    size_t p = h.pixelOffset;
    int x = 0;
    int y = 0; // counted from the bottom
    // Pixels outside the picture are dropped, but x still advances, keeping the run's position.
    auto put = [&](uint32_t index) {
        // A move can push y past the last row; the outer loop then ends.
        if (x < h.width && y < h.height) {
            uint8_t *dst = out.ScanLine(h.height - 1 - y) + 3 * x;
            const auto &c = h.palette[index & 0xFF];
            dst[0] = c[0];
            dst[1] = c[1];
            dst[2] = c[2];
        }
        ++x;
    };
    while (y < h.height) {
        in.Need(p, 2);
        const uint32_t count = in.U8(p);
        const uint32_t value = in.U8(p + 1);
        p += 2;
        if (count > 0) {
            // A run alternates high and low nibbles at 4 bits: count 5 with value 0x12 gives 1, 2,
            // 1, 2, 1. Pixels past the right edge are dropped.
            for (uint32_t i = 0; i < count && x < h.width; ++i)
                put(four ? (i % 2 == 0 ? value >> 4 : value & 0x0F) : value);
            continue;
        }
        switch (value) {
        case 0: // end of line
            x = 0;
            ++y;
            break;
        case 1: // end of picture
            return;
        case 2: // move right and up
            in.Need(p, 2);
            // x is clamped to the width; y is checked by the loop and by put.
            x = std::min(x + int(in.U8(p)), h.width);
            y += int(in.U8(p + 1));
            p += 2;
            break;
        default: { // literal pixels, padded to a 16-bit boundary
            // 4-bit literals pack two pixels a byte: 5 pixels take 3 bytes, plus 1 padding byte; 3
            // pixels at 8 bits take 3 bytes plus 1.
            const size_t bytes = four ? (value + 1) / 2 : value;
            in.Need(p, bytes);
            for (uint32_t i = 0; i < value && x < h.width; ++i) {
                const uint32_t byte = in.U8(p + (four ? i / 2 : i));
                put(four ? (i % 2 == 0 ? byte >> 4 : byte & 0x0F) : byte);
            }
            p += bytes + (bytes & 1);
            break;
        }
        }
    }
}

} // namespace

Bitmap DecodeBmp(const QByteArray &data, const QString &name)
{
    const Reader in(data, name);
    const Header h = ReadHeader(in);
    // The new bitmap is zeroed, so pixels that runs skip stay black.
    Bitmap out(h.width, h.height, PixelFormat::Bit24);
    if (h.compression == kRle8 || h.compression == kRle4)
        DecodeRle(in, h, out);
    else
        DecodeRows(in, h, out);
    return out;
}

Bitmap LoadBmpFile(const QString &path)
{
    return DecodeBmp(ReadPictureFile(path), path);
}

QByteArray EncodeBmp(const Bitmap &bitmap)
{
    if (bitmap.Empty())
        throw vcl::Exception(QStringLiteral("空图片不能保存为位图文件."));
    // Rows padded to 4 bytes: width 5 gives 15 bytes, rounded to 16.
    const uint64_t rowBytes = (uint64_t(bitmap.Width()) * 3 + 3) & ~uint64_t(3);
    const uint64_t imageBytes = rowBytes * uint64_t(bitmap.Height());
    const uint64_t fileBytes = 54 + imageBytes;
    // The file size field has 32 bits.
    if (fileBytes > 0xFFFFFFFFu)
        throw vcl::Exception(QStringLiteral("图片太大,无法保存为位图文件."));

    QByteArray data;
    try {
        // An allocation failure is turned into the program's own exception.
        data = QByteArray(qsizetype(fileBytes), '\0');
    } catch (const std::bad_alloc &) {
        throw vcl::Exception(QStringLiteral("内存不足,无法写入位图文件."));
    }
    auto *d = reinterpret_cast<uint8_t *>(data.data());
    auto put16 = [d](size_t at, uint32_t v) {
        d[at] = uint8_t(v);
        d[at + 1] = uint8_t(v >> 8);
    };
    auto put32 = [d](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            d[at + i] = uint8_t(v >> (8 * i));
    };
    d[0] = 'B';
    d[1] = 'M';
    put32(2, uint32_t(fileBytes));
    // Pixels follow the 54 bytes of headers directly; no palette is written.
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(bitmap.Width()));
    // A positive height marks the rows as bottom-up, which is why row y is written at height - 1 -
    // y below.
    put32(22, uint32_t(bitmap.Height()));
    put16(26, 1);
    put16(28, 24);
    put32(30, kRgb);
    // Resolution and colour count stay zero from the zero-filled array.
    put32(34, uint32_t(imageBytes));

    const int bpp = bitmap.BytesPerPixel();
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t *src = bitmap.ScanLine(y);
        uint8_t *dst = d + 54 + size_t(bitmap.Height() - 1 - y) * size_t(rowBytes);
        if (bpp == 3) {
            std::memcpy(dst, src, size_t(bitmap.Width()) * 3);
        } else {
            // For 32-bit bitmaps X is dropped.
            for (int x = 0; x < bitmap.Width(); ++x, src += 4, dst += 3) {
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
            }
        }
    }
    return data;
}

void SaveBmpFile(const Bitmap &bitmap, const QString &path)
{
    const QByteArray data = EncodeBmp(bitmap);
    // QSaveFile writes to a temporary file and replaces the target only on commit; if it is never
    // committed, the old file stays as it was.
    QSaveFile file(path);
    auto fail = [&] {
        throw vcl::Exception(QStringLiteral("无法写入图片\"%1\":%2")
                                 .arg(path, win32::FileErrorText(file)));
    };
    if (!file.open(QIODevice::WriteOnly))
        fail();
    // A short write counts as a failure.
    if (file.write(data) != data.size())
        fail();
    if (!file.commit())
        fail();
}

Bitmap LoadPictureFile(const QString &path)
{
    const QByteArray data = ReadPictureFile(path);
    // Chosen by the file's first bytes (the JPEG start-of-image marker or "BM"), not by its
    // extension.
    if (data.size() >= 2 && uint8_t(data[0]) == 0xFF && uint8_t(data[1]) == 0xD8)
        return DecodeJpeg(data, path);
    if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M')
        return DecodeBmp(data, path);
    throw vcl::Exception(PictureError(path, QStringLiteral("不是JPEG或位图图片")));
}

} // namespace graphics
