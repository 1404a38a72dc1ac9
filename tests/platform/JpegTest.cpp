// Tests of the JPEG files: decoding, damaged files, encoding, the size estimate, dpi, Chinese errors.
#include "TestSupport.h"

#include "base/Exception.h"
#include "graphics/Jpeg.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

using graphics::Bitmap;
using graphics::PixelFormat;
using testsupport::WriteFileIn;

namespace {

// A smooth colour picture with some detail, like a photo.
Bitmap TestPicture(int w, int h, PixelFormat pf = PixelFormat::Bit24)
{
    // Each pixel gets three bytes: byte 0 ramps from 0 to 255 across the width, byte 1 ramps from
    // 0 to 255 down the height, and byte 2 carries a ripple around 128 that gives the encoder fine
    // detail to compress.
    Bitmap bmp(w, h, pf);
    for (int y = 0; y < h; ++y) {
        uint8_t *p = bmp.ScanLine(y);
        // The pointer steps by the format's own pixel size, so the same loop fills 24- and 32-bit
        // bitmaps. Only the first three bytes of each pixel are set.
        for (int x = 0; x < w; ++x, p += bmp.BytesPerPixel()) {
            // std::max(1, w - 1) keeps a picture one pixel wide or high from dividing by zero. The
            // ramp then reaches exactly 255 at the last column.
            p[0] = uint8_t(255 * x / std::max(1, w - 1));
            p[1] = uint8_t(255 * y / std::max(1, h - 1));
            p[2] = uint8_t(128 + 100 * std::sin(x * 0.2) * std::cos(y * 0.15));
        }
    }
    return bmp;
}

// Gives the average absolute difference per colour byte over the first three bytes of every pixel.
// The size is taken from a, so b must be at least as large. Each side steps by its own pixel size,
// so a 24-bit bitmap compares with a 32-bit one. A result of 3.0 means each channel is off by 3 of
// 255 on average.
double MeanAbsDiff(const Bitmap &a, const Bitmap &b)
{
    double sum = 0;
    for (int y = 0; y < a.Height(); ++y) {
        const uint8_t *p = a.ScanLine(y), *q = b.ScanLine(y);
        for (int x = 0; x < a.Width(); ++x)
            for (int k = 0; k < 3; ++k)
                sum += std::abs(int(p[x * a.BytesPerPixel() + k]) - int(q[x * b.BytesPerPixel() + k]));
    }
    return sum / (double(a.Width()) * a.Height() * 3);
}

// Builds bytes from ints, each cut to one char, so 0xFF and 0x00 can be written plainly where a
// string literal would need escapes and would stop at a NUL.
QByteArray Bytes(std::initializer_list<int> list)
{
    QByteArray out;
    for (int v : list)
        out.append(char(v));
    return out;
}


// Markers of the stream up to the start of the scan.
std::vector<int> MarkersBeforeScan(const QByteArray &jpeg)
{
    std::vector<int> markers;
    const auto *d = reinterpret_cast<const uint8_t *>(jpeg.constData());
    // The walk starts after the two-byte start-of-image marker. Each segment is 0xFF, a code, then
    // a big-endian length that counts its own two bytes but not the marker, hence the step of 2
    // plus the length. The walk stops when a byte is not 0xFF or fewer than four bytes remain.
    int p = 2;
    while (p + 4 <= jpeg.size() && d[p] == 0xFF) {
        markers.push_back(d[p + 1]);
        // The scan header is kept in the list, but nothing after it is walked: the entropy-coded
        // data that follows has no length field.
        if (d[p + 1] == 0xDA)
            break;
        p += 2 + ((d[p + 2] << 8) | d[p + 3]);
    }
    return markers;
}

// Uses the same segment walk as MarkersBeforeScan and returns the offset of the 0xFF byte of the
// first segment with the given code, or -1. It does not stop at the scan header, but past it the
// next byte is seldom 0xFF, so the walk ends there.
int FindMarker(const QByteArray &jpeg, int marker)
{
    const auto *d = reinterpret_cast<const uint8_t *>(jpeg.constData());
    int p = 2;
    while (p + 4 <= jpeg.size() && d[p] == 0xFF) {
        if (d[p + 1] == marker)
            return p;
        p += 2 + ((d[p + 2] << 8) | d[p + 3]);
    }
    return -1;
}

} // namespace

TEST(Jpeg, EncodesBaselineJfifWithoutExtraSegmentsAndRoundTrips)
{
    const Bitmap picture = TestPicture(61, 47);
    const QByteArray jpeg = graphics::EncodeJpeg(picture, 94);
    // Pins the first 20 bytes: start-of-image, then a whole APP0 JFIF segment of length 16. Its
    // bytes 13 to 17 are the density fields that PatchJfifDensity rewrites in a later test.
    EXPECT_EQ(jpeg.left(20), Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01,
                                    0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00}));
    EXPECT_EQ(jpeg.right(2), Bytes({0xFF, 0xD9}));
    for (int m : MarkersBeforeScan(jpeg)) {
        // Only APP0, quantisation tables, the baseline frame header, Huffman tables and the scan
        // header may come before the picture data. Comments, other application segments and
        // restart intervals all fail here.
        const bool allowed = m == 0xE0 || m == 0xDB || m == 0xC0 || m == 0xC4 || m == 0xDA;
        EXPECT_TRUE(allowed) << "unexpected marker " << std::hex << m;
    }
    // Baseline frame, three components: Y sampled 2x2, Cb and Cr 1x1.
    const int sof = FindMarker(jpeg, 0xC0);
    ASSERT_GT(sof, 0);
    // f points at the 0xFF of the frame header. f[4] is the sample precision, f[5..6] the height
    // and f[7..8] the width, both big-endian with height first. f[9] is the component count, then
    // three bytes per component put the sampling factors at f[11], f[14] and f[17]. 0x22 means 2
    // across by 2 down.
    const auto *f = reinterpret_cast<const uint8_t *>(jpeg.constData()) + sof;
    EXPECT_EQ(f[4], 8);
    EXPECT_EQ((f[5] << 8) | f[6], 47);
    EXPECT_EQ((f[7] << 8) | f[8], 61);
    ASSERT_EQ(f[9], 3);
    EXPECT_EQ(f[11], 0x22);
    EXPECT_EQ(f[14], 0x11);
    EXPECT_EQ(f[17], 0x11);

    const Bitmap back = graphics::DecodeJpeg(jpeg);
    EXPECT_EQ(back.Format(), PixelFormat::Bit24);
    EXPECT_EQ(back.Width(), 61);
    EXPECT_EQ(back.Height(), 47);
    // The bound of 3 leaves room for the loss of quality 94 and of the halved chroma.
    EXPECT_LT(MeanAbsDiff(back, picture), 3.0);

    // A 32-bit picture compresses to the same stream as its 24-bit pixels.
    Bitmap wide = picture;
    // Byte-for-byte equality with the 24-bit stream means the encoder reads only the colour bytes
    // of each pixel, whatever the pixel size.
    wide.SetPixelFormat(PixelFormat::Bit32);
    EXPECT_EQ(graphics::EncodeJpeg(wide, 94), jpeg);
}

TEST(Jpeg, EveryPixelComesBackInBlueGreenRedOrderAtAnyWidth)
{
    // The decoder's red and blue swap works several pixels a step; every width ends it elsewhere.
    for (int width = 1; width <= 40; ++width) {
        Bitmap picture(width, 3);
        picture.Fill(20, 130, 240);
        // A flat colour at quality 100 comes back within the tolerance of 6 checked below.
        // Swapping bytes 0 and 2 at any pixel would put that pixel off by 220.
        const Bitmap back = graphics::DecodeJpeg(graphics::EncodeJpeg(picture, 100));
        ASSERT_EQ(back.Width(), width);
        for (int y = 0; y < back.Height(); ++y)
            for (int x = 0; x < width; ++x) {
                // The decoded bitmap is 24-bit, as the first test checks, so pixel x starts at
                // byte 3 * x.
                const uint8_t *p = back.ScanLine(y) + 3 * x;
                ASSERT_TRUE(std::abs(p[0] - 20) < 6 && std::abs(p[1] - 130) < 6 && std::abs(p[2] - 240) < 6)
                    << "width " << width << " pixel " << x << ": " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]);
            }
    }
}

TEST(Jpeg, QualityIsClampedAndChangesTheSize)
{
    const Bitmap picture = TestPicture(64, 64);
    // Equal streams can only come from equal quantisation tables, so this shows that quality at or
    // below 1 is raised to 1 and quality above 100 is lowered to 100.
    EXPECT_EQ(graphics::EncodeJpeg(picture, 0), graphics::EncodeJpeg(picture, 1));
    EXPECT_EQ(graphics::EncodeJpeg(picture, -7), graphics::EncodeJpeg(picture, 1));
    EXPECT_EQ(graphics::EncodeJpeg(picture, 101), graphics::EncodeJpeg(picture, 100));
    EXPECT_LT(graphics::EncodeJpeg(picture, 10).size(), graphics::EncodeJpeg(picture, 94).size());
    // Baseline tables even at quality 1: every quantisation value fits in 8 bits.
    const QByteArray low = graphics::EncodeJpeg(picture, 1);
    const int dqt = FindMarker(low, 0xDB);
    ASSERT_GT(dqt, 0);
    // The byte after the table's length holds the precision in its upper four bits; 0 means 8-bit
    // entries, which a baseline stream requires.
    EXPECT_EQ(uint8_t(low[dqt + 4]) >> 4, 0) << "8-bit table";
    EXPECT_THROW(graphics::EncodeJpeg(Bitmap(), 94), vcl::Exception);
    // A width of 70000 does not fit the 16-bit width field of the frame header.
    EXPECT_THROW(graphics::EncodeJpeg(Bitmap(70000, 2), 94), vcl::Exception) << "over libjpeg's limit";
}

TEST(Jpeg, DensityPatchWritesBytes13To17)
{
    const QByteArray original = graphics::EncodeJpeg(TestPicture(39, 48), 94);
    // Each case lists the expected bytes 13 to 17: the unit byte, then big-endian horizontal and
    // vertical densities, so 0x01 0x2C is 300 and 0x00 0x48 is 72. Zero and negative dpi are
    // expected to give the same bytes as 381, and 65536 + 72 the same bytes as 72.
    struct Case { int dpi; std::initializer_list<int> bytes; } cases[] = {
        {381, {0x01, 0x01, 0x7D, 0x01, 0x7D}},
        {300, {0x01, 0x01, 0x2C, 0x01, 0x2C}},
        {72, {0x01, 0x00, 0x48, 0x00, 0x48}},
        {0, {0x01, 0x01, 0x7D, 0x01, 0x7D}},
        {-5, {0x01, 0x01, 0x7D, 0x01, 0x7D}},
        {65536 + 72, {0x01, 0x00, 0x48, 0x00, 0x48}},
    };
    // These are the 13 header bytes that the patch leaves as they are. The five density bytes
    // follow, then the two zero bytes after them.
    const QByteArray start = Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01});
    for (const auto &c : cases) {
        QByteArray jpeg = original;
        graphics::PatchJfifDensity(jpeg, c.dpi);
        EXPECT_EQ(jpeg.left(20), start + Bytes(c.bytes) + Bytes({0x00, 0x00})) << c.dpi;
        EXPECT_EQ(jpeg.size(), original.size());
        // The patch works in place: the size is the same and every byte from offset 20 on is
        // untouched.
        EXPECT_EQ(jpeg.mid(20), original.mid(20)) << c.dpi;
    }
    QByteArray patched = original;
    graphics::PatchJfifDensity(patched, 300);
    EXPECT_NO_THROW(graphics::DecodeJpeg(patched));
    QImage viaQt;
    ASSERT_TRUE(viaQt.loadFromData(patched, "JPG"));
    // Qt reads the patched density back in dots per metre: 300 / 0.0254 rounds to 11811.
    EXPECT_EQ(viaQt.dotsPerMeterX(), qRound(300 / 0.0254));
}

TEST(Jpeg, DensityPatchRefusesStreamsWithoutJfifHeader)
{
    const QByteArray jfif = graphics::EncodeJpeg(TestPicture(8, 8), 90);
    QByteArray exif = jfif;
    exif[3] = char(0xE1); // APP1 in place of APP0
    QByteArray wrongId = jfif;
    wrongId[6] = 'X';
    // The cases are an empty stream, one byte short of the 20-byte header, APP1 in place of APP0,
    // a corrupted identifier, and 40 bytes of text. bad is a copy per case, so each refusal is
    // checked against its own bytes.
    for (QByteArray bad : {QByteArray(), jfif.left(19), exif, wrongId, QByteArray(40, 'x')}) {
        const QByteArray before = bad;
        EXPECT_THROW(graphics::PatchJfifDensity(bad, 300), vcl::Exception);
        // A refused patch must leave the data unchanged.
        EXPECT_EQ(bad, before);
    }
}

TEST(Jpeg, GrayscaleLoadsAsTwentyFourBits)
{
    QImage gray(20, 10, QImage::Format_Grayscale8);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            gray.scanLine(y)[x] = uint8_t(x * 12);
    QByteArray data;
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(gray.save(&buffer, "JPG", 100));
    const int sof = FindMarker(data, 0xC0);
    ASSERT_GT(sof, 0);
    // This guards the premise: Qt must really have written a one-component stream, or the test
    // would not exercise the grayscale path.
    ASSERT_EQ(uint8_t(data[sof + 9]), 1) << "Qt wrote a one-component JPEG";

    QTemporaryDir dir;
    // WriteFileIn stores the bytes in the temporary folder and returns the file's path.
    const Bitmap bmp = graphics::LoadJpegFile(WriteFileIn(dir, QStringLiteral("gray.jpg"), data));
    EXPECT_EQ(bmp.Format(), PixelFormat::Bit24);
    ASSERT_EQ(bmp.Width(), 20);
    ASSERT_EQ(bmp.Height(), 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            const uint8_t *p = bmp.ScanLine(y) + 3 * x;
            ASSERT_EQ(p[0], p[1]);
            ASSERT_EQ(p[1], p[2]);
            // The source gray is x * 12, up to 228. Quality 100 keeps each value within 3.
            ASSERT_NEAR(p[0], x * 12, 3);
        }
}

TEST(Jpeg, CmykIsConvertedToRgb)
{
    // Adobe CMYK as libjpeg writes it: inverted values, so 255 means no ink.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cmyk.jpg"));
    FILE *out = std::fopen(QFile::encodeName(path).constData(), "wb");
    ASSERT_NE(out, nullptr);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // The standard libjpeg error manager ends the process on a fatal error rather than throwing,
    // which stops the whole test run.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = 16;
    cinfo.image_height = 8;
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    // jpeg_set_defaults must come after in_color_space is set, because the defaults it picks
    // depend on it. For CMYK input they keep four components and write the Adobe marker.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(16 * 4);
    for (int x = 0; x < 16; ++x) {
        // Left half red (magenta + yellow ink), right half blue (cyan + magenta ink).
        const bool left = x < 8;
        // With 255 meaning no ink, the left half (255, 0, 0, 255) has full magenta and yellow and
        // no cyan or black, which is red. The right half (0, 0, 255, 255) has full cyan and
        // magenta, which is blue.
        row[size_t(4 * x)] = left ? 255 : 0;
        row[size_t(4 * x + 1)] = 0;
        row[size_t(4 * x + 2)] = left ? 0 : 255;
        row[size_t(4 * x + 3)] = 255;
    }
    // The same row is written for all eight scanlines.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(out);

    const Bitmap bmp = graphics::LoadJpegFile(path);
    ASSERT_EQ(bmp.Width(), 16);
    // Columns 2 and 13 lie well away from the colour edge at column 8, where compression blurs the
    // two halves together.
    const uint8_t *red = bmp.ScanLine(4) + 3 * 2;
    const uint8_t *blue = bmp.ScanLine(4) + 3 * 13;
    // Bytes are blue, green, red, so red reads as (0, 0, 255) and blue as (255, 0, 0).
    EXPECT_NEAR(red[0], 0, 4);
    EXPECT_NEAR(red[1], 0, 4);
    EXPECT_NEAR(red[2], 255, 4);
    EXPECT_NEAR(blue[0], 255, 4);
    EXPECT_NEAR(blue[1], 0, 4);
    EXPECT_NEAR(blue[2], 0, 4);
}

TEST(Jpeg, DamagedTruncatedAndForeignFilesAreErrorsNamingTheFile)
{
    const QByteArray good = graphics::EncodeJpeg(TestPicture(64, 64), 90);
    const int sos = FindMarker(good, 0xDA);
    ASSERT_GT(sos, 0);
    QByteArray markerInScan = good;
    // An end-of-image marker is written halfway through the entropy-coded data, so the stream ends
    // early in a different way than a cut file does.
    markerInScan[(sos + good.size()) / 2] = char(0xFF);
    markerInScan[(sos + good.size()) / 2 + 1] = char(0xD9);
    QByteArray badFrame = good;
    badFrame[FindMarker(good, 0xC0) + 4] = 3; // sample precision 3 bits

    // The reason is Chinese: the decoder's own English text shows nowhere.
    const char *incomplete = "JPEG文件不完整,数据提前结束";
    // Cases whose reason is nullptr only have to fail and name the file, with no particular
    // wording.
    struct Case { const char *name; QByteArray data; const char *reason; } cases[] = {
        {"half.jpg", good.left(good.size() / 2), incomplete},
        {"no-end.jpg", good.left(good.size() - 2), nullptr},
        {"header-only.jpg", good.left(sos), incomplete},
        {"marker-in-scan.jpg", markerInScan, nullptr},
        {"bad-frame.jpg", badFrame, "不支持的JPEG格式"},
        {"empty.jpg", QByteArray(), nullptr},
        {"soi-only.jpg", good.left(2), incomplete},
        {"text.jpg", QByteArray("just some text, not a picture"), "不是JPEG文件"},
    };
    // This removes the path and the word JPEG, then reports whether any Latin letter is left,
    // which would be English text from the decoder. message is taken by value, so the caller's
    // text is untouched.
    auto latinOutside = [](QString message, const QString &path) {
        message.remove(path);
        message.remove(QStringLiteral("JPEG"));
        return message.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        const QString path = WriteFileIn(dir, QString::fromLatin1(c.name), c.data);
        // ErrorOf returns the message of the exception thrown, and an empty text when nothing is
        // thrown.
        const QString message = testsupport::ErrorOf([&] { graphics::LoadJpegFile(path); });
        EXPECT_FALSE(message.isEmpty()) << c.name << " was accepted";
        EXPECT_TRUE(message.contains(path)) << message.toStdString();
        if (c.reason) {
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason))) << message.toStdString();
        }
        EXPECT_FALSE(latinOutside(message, path)) << message.toStdString();
        // The same bytes must also fail in memory and when a scaled decode is asked for, not only
        // through the file loader.
        EXPECT_THROW(graphics::DecodeJpeg(c.data), vcl::Exception) << c.name;
        EXPECT_THROW(graphics::DecodeJpegScaled(c.data, QSize(4, 4)), vcl::Exception) << c.name;
    }
    const QString missing = dir.filePath(QStringLiteral("missing.jpg"));
    const QString notThere = testsupport::ErrorOf([&] { graphics::LoadJpegFile(missing); });
    EXPECT_TRUE(notThere.contains(missing));
    EXPECT_TRUE(notThere.contains(QStringLiteral("文件或文件夹不存在"))) << notThere.toStdString();
    // A folder given as the file must be an error too.
    EXPECT_FALSE(testsupport::ErrorOf([&] { graphics::LoadJpegFile(dir.path()); }).isEmpty()) << "a folder";
}

TEST(Jpeg, StrayBytesBeforeAMarkerAreSkippedButATruncationIsNot)
{
    const QByteArray good = graphics::EncodeJpeg(TestPicture(64, 48), 90);
    const Bitmap expected = graphics::DecodeJpeg(good);
    // None of these bytes is 0xFF, so none can be taken for a marker. libjpeg skips such bytes
    // before a marker with a warning.
    const QByteArray stray = Bytes({0x00, 0x12, 0x34, 0x00, 0x56, 0x78, 0x00, 0x9A});
    // Inserts the eight bytes just before the 0xFF of the segment that starts at the given offset.
    auto strayAt = [&](int at) { return good.left(at) + stray + good.mid(at); };
    struct Case { const char *where; QByteArray data; bool loads; } cases[] = {
        {"before the quantisation tables", strayAt(FindMarker(good, 0xDB)), true},
        {"before the frame header", strayAt(FindMarker(good, 0xC0)), true},
        {"before the end of the picture", strayAt(good.size() - 2), true},
        {"stray bytes and cut in half", strayAt(FindMarker(good, 0xDB)).left(good.size() / 2), false},
        {"stray bytes and no end", strayAt(FindMarker(good, 0xDB)).left(good.size() + stray.size() - 2), false},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        const QString path = WriteFileIn(dir, QStringLiteral("stray.jpg"), c.data);
        if (c.loads) {
            // The picture must equal the clean decode exactly, so the skipped bytes change
            // nothing.
            EXPECT_TRUE(graphics::DecodeJpeg(c.data) == expected);
            EXPECT_TRUE(graphics::LoadJpegFile(path) == expected);
        } else {
            EXPECT_TRUE(testsupport::ErrorOf([&] { graphics::LoadJpegFile(path); }).contains(path));
        }
    }
}

TEST(Jpeg, HugeDeclaredSizeIsRefusedBeforeDecoding)
{
    QByteArray jpeg = graphics::EncodeJpeg(TestPicture(16, 16), 90);
    const int sof = FindMarker(jpeg, 0xC0);
    // 20000 x 20000 = 400 million pixels, declared in a file of a few hundred bytes.
    jpeg[sof + 5] = char(20000 >> 8);
    jpeg[sof + 6] = char(20000 & 0xFF);
    jpeg[sof + 7] = char(20000 >> 8);
    jpeg[sof + 8] = char(20000 & 0xFF);
    // This overload takes a name that the error message must show.
    const QString message = testsupport::ErrorOf([&] { graphics::DecodeJpeg(jpeg, QStringLiteral("big.jpg")); });
    EXPECT_TRUE(message.contains(QStringLiteral("图片太大"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("big.jpg")));
    // Also when it would be decoded at an eighth.
    EXPECT_TRUE(testsupport::ErrorOf([&] { graphics::DecodeJpegScaled(jpeg, QSize(10, 10)); })
                    .contains(QStringLiteral("图片太大")));
}

// A picture for a smaller box is decoded at the smallest DCT scale whose result still covers the
// box in both directions, and is the whole picture, shrunk.
TEST(Jpeg, ScaledDecodeTakesTheSmallestScaleThatCoversTheBox)
{
    const QByteArray jpeg = graphics::EncodeJpeg(TestPicture(803, 601), 92);
    // For 803 x 601, an eighth rounds up to 101 x 76 (100.4 and 75.1), a quarter to 201 x 151, and
    // a half to 402 x 301. For 102 x 76 the eighth is one pixel too narrow, so the quarter is
    // taken. For 100 x 302 the half is one row short, so the full size is taken. An empty or zero
    // box gives the full size.
    struct Case {
        QSize box, decoded;
    } cases[] = {
        {QSize(100, 75), QSize(101, 76)},  // an eighth, rounded up
        {QSize(101, 76), QSize(101, 76)},
        {QSize(102, 76), QSize(201, 151)}, // a quarter: one direction decides
        {QSize(101, 77), QSize(201, 151)},
        {QSize(300, 10), QSize(402, 301)}, // a half
        {QSize(100, 302), QSize(803, 601)},
        {QSize(2000, 2000), QSize(803, 601)},
        {QSize(), QSize(803, 601)},
        {QSize(0, 50), QSize(803, 601)},
    };
    for (const Case &c : cases) {
        const Bitmap picture = graphics::DecodeJpegScaled(jpeg, c.box);
        ASSERT_EQ(QSize(picture.Width(), picture.Height()), c.decoded) << c.box.width() << "x" << c.box.height();
        // The two gradients of the test picture run across the whole result.
        double error = 0;
        for (int y = 0; y < picture.Height(); ++y) {
            const uint8_t *p = picture.ScanLine(y);
            for (int x = 0; x < picture.Width(); ++x, p += 3)
                error += std::abs(p[0] - 255.0 * x / (picture.Width() - 1)) + std::abs(p[1] - 255.0 * y / (picture.Height() - 1));
        }
        EXPECT_LT(error / (2.0 * picture.Width() * picture.Height()), 4.0) << c.box.width() << "x" << c.box.height();
    }
}
