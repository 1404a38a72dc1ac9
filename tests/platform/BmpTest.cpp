// Tests of bitmap files: every format and row order, damaged files, saving, loading by content.
#include "TestSupport.h"

#include "base/Exception.h"
#include "graphics/Bmp.h"
#include "graphics/Jpeg.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <random>
#include <vector>

using graphics::Bitmap;
using graphics::PixelFormat;
using testsupport::WriteFileIn;

namespace {

// Encodes the image with Qt's own BMP writer. The EXPECT only reports a failed save; the buffer is
// returned either way.
QByteArray ToBmp(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "BMP"));
    return data;
}


// Reads a whole file. A failed open is reported, and the empty result then makes the caller's
// comparison fail.
QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Stores the low 16 bits of v little-endian at byte `at`, as BMP header fields are stored.
void Put16(QByteArray &d, int at, uint32_t v)
{
    d[at] = char(v & 0xFF);
    d[at + 1] = char((v >> 8) & 0xFF);
}

// Stores v as four little-endian bytes, lowest first.
void Put32(QByteArray &d, int at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        d[at + i] = char((v >> (8 * i)) & 0xFF);
}

// Reads four bytes little-endian. It starts from the highest byte and shifts each earlier byte in
// below it.
uint32_t Get32(const QByteArray &d, int at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(d[at + i]);
    return v;
}

// A bitmap file with a 40-byte header; palette entries are 0xRRGGBB.
QByteArray MakeBmp(int width, int height, int bits, uint32_t compression, const std::vector<uint32_t> &palette,
                   const QByteArray &pixels, const std::vector<uint32_t> &masks = {})
{
    // Pixels start after the 14-byte file header, the 40-byte info header, then the masks, then
    // the palette. With three palette entries and no masks the offset is 54 + 12 = 66.
    const int offset = 54 + int(masks.size()) * 4 + int(palette.size()) * 4;
    QByteArray d(offset, '\0');
    d[0] = 'B';
    d[1] = 'M';
    // Header fields are written at their standard offsets: 2 file size, 10 pixel offset, 14 header
    // size, 18 width, 22 height, 26 planes, 28 bits per pixel, 30 compression, 46 number of
    // palette colours. A negative height is passed through unchanged and marks a top-down file.
    Put32(d, 2, uint32_t(offset + pixels.size()));
    Put32(d, 10, uint32_t(offset));
    Put32(d, 14, 40);
    Put32(d, 18, uint32_t(width));
    Put32(d, 22, uint32_t(height));
    Put16(d, 26, 1);
    Put16(d, 28, uint32_t(bits));
    Put32(d, 30, compression);
    Put32(d, 46, uint32_t(palette.size()));
    int at = 54;
    // `(at += 4) - 4` writes at the current position and then moves it forward, so the masks and
    // the palette follow one another from byte 54.
    for (uint32_t m : masks)
        Put32(d, (at += 4) - 4, m);
    for (uint32_t c : palette)
        Put32(d, (at += 4) - 4, c);
    return d + pixels;
}

// The 24-bit bitmap of rows of 0xRRGGBB values, top row first.
Bitmap Expected(const std::vector<std::vector<uint32_t>> &rows)
{
    Bitmap bmp(int(rows[0].size()), int(rows.size()));
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) {
            // The colour is split into blue, green and red bytes in that order, matching the
            // bitmap's memory layout.
            const uint32_t c = rows[size_t(y)][size_t(x)];
            uint8_t *p = bmp.ScanLine(y) + 3 * x;
            p[0] = uint8_t(c);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c >> 16);
        }
    return bmp;
}

QImage Colourful(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // The fixed seed makes the same picture on every run, so files written from it can be
    // compared.
    std::mt19937 rng(3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(int(rng() % 256), int(rng() % 256), int(rng() % 256)));
    return image;
}

} // namespace

TEST(Bmp, LoadsFilesWrittenByQt)
{
    QTemporaryDir dir;
    const QImage colour = Colourful(5, 3); // odd width: padded rows
    const QByteArray bmp24 = ToBmp(colour);
    // Byte 28 is the low byte of the bits-per-pixel field. The check confirms Qt wrote the format
    // the test means to cover.
    ASSERT_EQ(uint8_t(bmp24[28]), 24) << "Qt wrote a 24-bit file";
    const Bitmap loaded = graphics::LoadBmpFile(WriteFileIn(dir, QStringLiteral("c.bmp"), bmp24));
    EXPECT_EQ(loaded.Format(), PixelFormat::Bit24);
    EXPECT_EQ(loaded, Bitmap::FromQImage(colour));

    // Qt writes 1 bit for mono pictures, 4 or 8 bits by the size of the colour table.
    struct Indexed { QImage::Format format; int colours, bits; } kinds[] = {
        {QImage::Format_Mono, 2, 1}, {QImage::Format_Indexed8, 16, 4}, {QImage::Format_Indexed8, 20, 8}};
    // Each kind makes Qt write a different indexed depth. 20 colours do not fit a 4-bit table, so
    // they give an 8-bit file.
    for (auto [format, colours, bits] : kinds) {
        QImage indexed(11, 4, format);
        QList<QRgb> table;
        for (int i = 0; i < colours; ++i)
            table.append(qRgb(i * 12, 255 - i * 7, (i * 53) % 256));
        indexed.setColorTable(table);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 11; ++x)
                indexed.setPixel(x, y, uint((x + 3 * y) % colours));
        const QByteArray file = ToBmp(indexed);
        ASSERT_EQ(uint8_t(file[28]), bits) << "Qt wrote a " << bits << "-bit file";
        EXPECT_EQ(graphics::LoadBmpFile(WriteFileIn(dir, QStringLiteral("i.bmp"), file)), Bitmap::FromQImage(indexed))
            << bits;
    }
}

TEST(Bmp, DecodesEveryFormatAndRowOrder)
{
    // Colours are 0xRRGGBB. Each case pairs a file built by hand with the picture it must decode
    // to, named for the feature it covers.
    const uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0;
    struct Case { const char *what; QByteArray file; Bitmap want; } cases[] = {
        {"24-bit top-down",
         MakeBmp(2, -2, 24, 0, {}, QByteArray::fromHex("0000ff00ff000000" "ff0000ffffff0000")),
         Expected({{R, G}, {B, W}})},
        {"24-bit bottom-up",
         MakeBmp(2, 2, 24, 0, {}, QByteArray::fromHex("0000ff00ff000000" "ff0000ffffff0000")),
         Expected({{B, W}, {R, G}})},
        {"32-bit top-down",
         MakeBmp(3, -1, 32, 0, {}, QByteArray::fromHex("0000ff00" "00ff0000" "ff000000")), Expected({{R, G, B}})},
        {"32-bit bit fields (red in the low byte)",
         MakeBmp(1, 1, 32, 3, {}, QByteArray::fromHex("10203000"), {0x000000FF, 0x0000FF00, 0x00FF0000}),
         Expected({{0x102030}})},
        {"16-bit 5-5-5", MakeBmp(2, 1, 16, 0, {}, QByteArray::fromHex("007c" "1f00")), Expected({{R, B}})},
        {"16-bit 5-6-5 bit fields",
         MakeBmp(2, 1, 16, 3, {}, QByteArray::fromHex("e007" "0000"), {0xF800, 0x07E0, 0x001F}),
         Expected({{G, K}})},
        {"8-bit palette",
         MakeBmp(3, 2, 8, 0, {R, G, B}, QByteArray::fromHex("00010200" "02020000")), Expected({{B, B, R}, {R, G, B}})},
        {"4-bit palette", MakeBmp(3, 1, 4, 0, {K, W, R}, QByteArray::fromHex("12000000")), Expected({{W, R, K}})},
        {"1-bit palette, row over two bytes",
         MakeBmp(9, 1, 1, 0, {K, W}, QByteArray::fromHex("a5800000")), Expected({{W, K, W, K, K, W, K, W, W}})},
        {"index past the palette is black", MakeBmp(2, 1, 8, 0, {W}, QByteArray::fromHex("00050000")),
         Expected({{W, K}})},
        {"RLE8: run, end of line, literal, end",
         MakeBmp(4, 2, 8, 1, {K, R, G, B}, QByteArray::fromHex("0401" "0000" "0004 02030203" "0001")),
         Expected({{G, B, G, B}, {R, R, R, R}})},
        {"RLE8: delta skips pixels, which stay black",
         MakeBmp(4, 2, 8, 1, {K, R, G}, QByteArray::fromHex("0102" "00020101" "0201" "0001")),
         Expected({{K, K, R, R}, {G, K, K, K}})},
        {"RLE8: run past the right edge is clipped",
         MakeBmp(2, 1, 8, 1, {K, W}, QByteArray::fromHex("0901" "0001")), Expected({{W, W}})},
        {"RLE4: run and odd literal",
         MakeBmp(5, 1, 4, 2, {K, W, R}, QByteArray::fromHex("0212" "0003 1200" "0001")),
         Expected({{W, R, W, R, K}})},
    };
    for (const auto &c : cases) {
        Bitmap got;
        // ErrorOf returns the error text of a thrown exception or an empty string, so a decoding
        // failure reports its message instead of stopping the loop.
        const QString error = testsupport::ErrorOf([&] { got = graphics::DecodeBmp(c.file); });
        ASSERT_TRUE(error.isEmpty()) << c.what << ": " << error.toStdString();
        EXPECT_EQ(got, c.want) << c.what;
    }
}

TEST(Bmp, TruncatedCorruptAndHostileFilesAreErrors)
{
    // 5x3 at 24 bits has padded rows, so cuts near the end fall inside pixel data.
    const QByteArray good = ToBmp(Colourful(5, 3));
    // Each helper copies the good file and overwrites one header field, so every case differs from
    // a valid file in one place only.
    auto with32 = [&](int at, uint32_t v) {
        QByteArray d = good;
        Put32(d, at, v);
        return d;
    };
    auto with16 = [&](int at, uint32_t v) {
        QByteArray d = good;
        Put16(d, at, v);
        return d;
    };
    struct Case { const char *what; QByteArray file; } cases[] = {
        {"empty", QByteArray()},
        {"file header only", good.left(14)},
        {"info header cut", good.left(30)},
        {"pixels cut", good.left(good.size() - 5)},
        {"last byte missing", good.left(good.size() - 1)},
        {"pixel offset past the end", with32(10, uint32_t(good.size() + 10))},
        {"pixel offset inside the header", with32(10, 20)},
        {"width 0", with32(18, 0)},
        {"height 0", with32(22, 0)},
        {"negative width", with32(18, uint32_t(-5))},
        {"height -2^31", with32(22, 0x80000000u)},
        {"huge size", [&] { QByteArray d = with32(18, 100000); Put32(d, 22, 100000); return d; }()},
        {"7 bits a pixel", with16(28, 7)},
        {"2 planes", with16(26, 2)},
        {"unknown compression", with32(30, 9)},
        {"RLE8 on a 24-bit picture", with32(30, 1)},
        {"unknown header size", with32(14, 44)},
        {"header size past the end", with32(14, 124)},
        {"RLE8 ends without end marker", MakeBmp(4, 2, 8, 1, {0xFFFFFF}, QByteArray::fromHex("0400" "0000"))},
        {"RLE8 literal past the end", MakeBmp(4, 2, 8, 1, {0xFFFFFF}, QByteArray::fromHex("0008 0000"))},
        {"RLE top-down", MakeBmp(4, -2, 8, 1, {0xFFFFFF}, QByteArray::fromHex("0001"))},
        {"palette past the end", MakeBmp(2, 1, 8, 0, {1, 2, 3}, QByteArray()).left(60)},
        {"not a bitmap", QByteArray("BX") + good.mid(2)},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        const QString path = WriteFileIn(dir, QStringLiteral("bad.bmp"), c.file);
        const QString error = testsupport::ErrorOf([&] { graphics::LoadBmpFile(path); });
        EXPECT_FALSE(error.isEmpty()) << c.what << " was accepted";
        // Every load error must name the file it came from.
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
    }
    // The unmodified file decodes, so each failure above comes from its one change.
    EXPECT_NO_THROW(graphics::DecodeBmp(good));
}

TEST(Bmp, SaveWritesA24BitFileThatLoadsBack)
{
    QTemporaryDir dir;
    const Bitmap picture = Bitmap::FromQImage(Colourful(5, 3));
    const QString path = dir.filePath(QStringLiteral("Capture.bmp"));
    graphics::SaveBmpFile(picture, path);
    const QByteArray file = ReadFile(path);
    // Each row of 5 pixels is 15 bytes, padded to 16. Three rows after the 54-byte headers give
    // 102 bytes.
    ASSERT_EQ(file.size(), 54 + 16 * 3);
    EXPECT_EQ(file.left(2), QByteArray("BM"));
    EXPECT_EQ(Get32(file, 2), uint32_t(file.size()));
    EXPECT_EQ(Get32(file, 10), 54u);
    EXPECT_EQ(Get32(file, 14), 40u);
    EXPECT_EQ(Get32(file, 18), 5u);
    EXPECT_EQ(Get32(file, 22), 3u) << "bottom-up";
    EXPECT_EQ(uint8_t(file[28]), 24);
    EXPECT_EQ(Get32(file, 30), 0u);
    // Only the first 15 bytes are compared; the sixteenth is row padding.
    EXPECT_EQ(file.mid(54, 15), QByteArray(reinterpret_cast<const char *>(picture.ScanLine(2)), 15))
        << "the first row in the file is the bottom row";

    EXPECT_EQ(graphics::LoadBmpFile(path), picture);
    EXPECT_EQ(Bitmap::FromQImage(QImage(path)), picture) << "Qt reads the file the same way";

    // A 32-bit picture is written as 24 bits; the file is replaced as a whole.
    Bitmap wide = picture;
    wide.SetPixelFormat(PixelFormat::Bit32);
    // After the conversion to Bit32, the size becomes 4x2: 12 bytes a row, with no padding.
    wide.SetSize(4, 2);
    graphics::SaveBmpFile(wide, path);
    Bitmap narrow = wide;
    narrow.SetPixelFormat(PixelFormat::Bit24);
    EXPECT_EQ(graphics::LoadBmpFile(path), narrow);
    // Only the final file remains in the folder, so no other file from the save is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Capture.bmp")});
}

TEST(Bmp, FailedSaveLeavesNothingBehind)
{
    QTemporaryDir dir;
    // A plain file named "folder" makes any path under it impossible to create.
    const QString blocker = WriteFileIn(dir, QStringLiteral("folder"), QByteArray("a file, not a folder"));
    const QString path = blocker + QStringLiteral("/Capture.bmp");
    const QString error = testsupport::ErrorOf([&] { graphics::SaveBmpFile(Bitmap(2, 2), path); });
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("folder")});

    const QString target = dir.filePath(QStringLiteral("keep.bmp"));
    graphics::SaveBmpFile(Bitmap(2, 2), target);
    const QByteArray before = ReadFile(target);
    // Saving an empty bitmap throws, and the file already at the target must stay byte for byte as
    // it was.
    EXPECT_THROW(graphics::SaveBmpFile(Bitmap(), target), vcl::Exception);
    EXPECT_EQ(ReadFile(target), before);
}

TEST(Bmp, LoadPictureFileGoesByContentNotExtension)
{
    QTemporaryDir dir;
    const Bitmap picture = Bitmap::FromQImage(Colourful(6, 4));
    // Each file is given the other format's extension, so a correct load proves the format is
    // taken from the content.
    const QString jpegAsBmp = WriteFileIn(dir, QStringLiteral("photo.bmp"), graphics::EncodeJpeg(picture, 95));
    const QString bmpAsJpg = WriteFileIn(dir, QStringLiteral("photo.jpg"), graphics::EncodeBmp(picture));
    EXPECT_EQ(graphics::LoadPictureFile(bmpAsJpg), picture);
    const Bitmap fromJpeg = graphics::LoadPictureFile(jpegAsBmp);
    EXPECT_EQ(fromJpeg.Width(), 6);
    // JPEG is lossy, so only the size of the decoded picture is checked.
    EXPECT_EQ(fromJpeg.Height(), 4);

    // Empty data, a single "B" and a GIF signature match no supported format. Each must give an
    // error naming the file.
    for (const QByteArray &data : {QByteArray(), QByteArray("B"), QByteArray("GIF89a...")}) {
        const QString path = WriteFileIn(dir, QStringLiteral("other.jpg"), data);
        const QString error = testsupport::ErrorOf([&] { graphics::LoadPictureFile(path); });
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
    }
    // The first 100 bytes of a JPEG are recognised as JPEG but cannot decode, which must throw.
    const QString damaged = WriteFileIn(dir, QStringLiteral("cut.jpg"), graphics::EncodeJpeg(picture, 95).left(100));
    EXPECT_THROW(graphics::LoadPictureFile(damaged), vcl::Exception);
}
