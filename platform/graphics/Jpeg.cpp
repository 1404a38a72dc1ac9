// JPEG files through libjpeg: decoding, encoding at a quality, the size at a quality, the dpi.
#include "Jpeg.h"

#include "PictureFile.h"
#include "base/Exception.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace graphics {

namespace {

// Error manager: every error and every warning that means damaged data ends in a longjmp back to
// the routine that started libjpeg; nothing is printed and nothing calls exit().
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    int code;
};

[[noreturn]] void FailJump(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    err->code = cinfo->err->msg_code;
    std::longjmp(err->jump, 1);
}

// The operator's text for a libjpeg message code.
QString JpegErrorText(int code)
{
    switch (code) {
    case JWRN_JPEG_EOF:
    case JERR_INPUT_EOF:
    case JWRN_HIT_MARKER:
        return QStringLiteral("JPEG文件不完整,数据提前结束");
    case JERR_INPUT_EMPTY:
    case JERR_NO_IMAGE:
    case JERR_EMPTY_IMAGE:
        return QStringLiteral("JPEG文件中没有图片数据");
    case JERR_NO_SOI:
        return QStringLiteral("不是JPEG文件");
    case JWRN_HUFF_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
    case JERR_BAD_DCT_COEF:
    case JERR_BAD_HUFF_TABLE:
    case JERR_HUFF_CLEN_OVERFLOW:
    case JERR_HUFF_MISSING_CODE:
    case JERR_NO_HUFF_TABLE:
    case JERR_NO_QUANT_TABLE:
    case JERR_BAD_LENGTH:
    case JERR_BAD_COMPONENT_ID:
    case JERR_BAD_SAMPLING:
    case JERR_DHT_INDEX:
    case JERR_DQT_INDEX:
    case JERR_UNKNOWN_MARKER:
        return QStringLiteral("JPEG数据已损坏");
    case JERR_SOF_DUPLICATE:
    case JERR_SOF_NO_SOS:
    case JERR_SOI_DUPLICATE:
    case JERR_SOS_NO_SOF:
    case JERR_EOI_EXPECTED:
        return QStringLiteral("JPEG文件结构无效");
    case JERR_SOF_UNSUPPORTED:
    case JERR_BAD_PRECISION:
    case JERR_ARITH_NOTIMPL:
    case JERR_CONVERSION_NOTIMPL:
    case JERR_NOTIMPL:
    case JERR_BAD_J_COLORSPACE:
    case JERR_COMPONENT_COUNT:
        return QStringLiteral("不支持的JPEG格式");
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW:
        return QStringLiteral("图片尺寸超出JPEG的上限");
    case JERR_OUT_OF_MEMORY:
        return QStringLiteral("内存不足");
    default:
        return QStringLiteral("JPEG处理出错(错误号 %1)").arg(code);
    }
}

void ErrorExit(j_common_ptr cinfo)
{
    FailJump(cinfo);
}

void EmitMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return; // trace messages
    switch (cinfo->err->msg_code) {
    case JWRN_JFIF_MAJOR:   // a newer JFIF revision: the picture itself is fine
    case JWRN_ADOBE_XFORM:  // unknown transform code: decoded as the colour space says
    case JWRN_BOGUS_ICC:    // a damaged colour profile, which we do not read
    case JWRN_EXTRANEOUS_DATA: // stray bytes before a marker, which libjpeg skips
        cinfo->err->num_warnings++;
        return;
    default:
        // Truncated or corrupt data (premature end, bad Huffman code, data lost at a marker...).
        FailJump(cinfo);
    }
}

void OutputMessage(j_common_ptr) {}

void InstallErrorManager(ErrorManager &err)
{
    jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.emit_message = EmitMessage;
    err.pub.output_message = OutputMessage;
    err.code = 0;
}

// Source manager over a buffer that holds the whole stream.
struct MemorySource {
    jpeg_source_mgr pub;
    const JOCTET *data;
    size_t size;
};

void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo)
{
    // The whole stream was handed over at once: asking for more means it ended too early.
    static const JOCTET kEoi[2] = {0xFF, JPEG_EOI};
    WARNMS(cinfo, JWRN_JPEG_EOF);
    cinfo->src->next_input_byte = kEoi;
    cinfo->src->bytes_in_buffer = 2;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr *src = cinfo->src;
    if (size_t(count) > src->bytes_in_buffer) {
        src->next_input_byte += src->bytes_in_buffer;
        src->bytes_in_buffer = 0;
        FillInputBuffer(cinfo);
        return;
    }
    src->next_input_byte += count;
    src->bytes_in_buffer -= size_t(count);
}

void TermSource(j_decompress_ptr) {}

// Destination manager that grows a malloc'd buffer; out of memory is a libjpeg error.
struct MemoryDestination {
    jpeg_destination_mgr pub;
    JOCTET *buffer;
    size_t capacity;
    size_t size;
};

void InitDestination(j_compress_ptr cinfo)
{
    auto *dest = reinterpret_cast<MemoryDestination *>(cinfo->dest);
    dest->capacity = 64 * 1024;
    dest->buffer = static_cast<JOCTET *>(std::malloc(dest->capacity));
    if (!dest->buffer)
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = dest->capacity;
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo)
{
    auto *dest = reinterpret_cast<MemoryDestination *>(cinfo->dest);
    const size_t used = dest->capacity; // the whole buffer is full when libjpeg calls this
    const size_t capacity = used * 2;
    auto *grown = static_cast<JOCTET *>(std::realloc(dest->buffer, capacity));
    if (!grown)
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
    dest->buffer = grown;
    dest->capacity = capacity;
    dest->pub.next_output_byte = grown + used;
    dest->pub.free_in_buffer = capacity - used;
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo)
{
    auto *dest = reinterpret_cast<MemoryDestination *>(cinfo->dest);
    dest->size = dest->capacity - dest->pub.free_in_buffer;
}

// Frees the libjpeg objects on every way out of the routines below (the structs are zeroed
// first, so destroying one that was never created does nothing).
struct DecompressGuard {
    jpeg_decompress_struct *cinfo;
    ~DecompressGuard() { jpeg_destroy_decompress(cinfo); }
};

struct CompressGuard {
    jpeg_compress_struct *cinfo;
    MemoryDestination *dest;
    ~CompressGuard()
    {
        jpeg_destroy_compress(cinfo);
        std::free(dest->buffer);
    }
};

uint8_t Mul255(int a, int b)
{
    return uint8_t((a * b + 127) / 255);
}

// The largest of libjpeg's DCT scale denominators 8, 4, 2 and 1 whose result (the size divided
// and rounded up, as libjpeg does) is at least atLeast in both directions; 1 when atLeast is
// empty.
unsigned ScaleDenominator(JDIMENSION width, JDIMENSION height, QSize atLeast)
{
    if (atLeast.isEmpty())
        return 1;
    for (unsigned denom : {8u, 4u, 2u}) {
        if ((width + denom - 1) / denom >= unsigned(atLeast.width())
            && (height + denom - 1) / denom >= unsigned(atLeast.height()))
            return denom;
    }
    return 1;
}

// The decoder proper, at full size or scaled down for a box of atLeast pixels. Every C++ object
// lives from before the setjmp, so a longjmp back to it skips no destructor.
Bitmap Decode(const QByteArray &data, const QString &path, QSize atLeast = QSize())
{
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    ErrorManager err;
    InstallErrorManager(err);
    cinfo.err = &err.pub;
    MemorySource src;
    std::memset(&src, 0, sizeof src);
    Bitmap result;
    std::vector<uint8_t> cmykRow;
    DecompressGuard guard{&cinfo};

    if (setjmp(err.jump))
        throw vcl::Exception(PictureError(path, JpegErrorText(err.code)));

    jpeg_create_decompress(&cinfo);
    src.data = reinterpret_cast<const JOCTET *>(data.constData());
    src.size = size_t(data.size());
    src.pub.init_source = InitSource;
    src.pub.fill_input_buffer = FillInputBuffer;
    src.pub.skip_input_data = SkipInputData;
    src.pub.resync_to_restart = jpeg_resync_to_restart;
    src.pub.term_source = TermSource;
    src.pub.next_input_byte = src.data;
    src.pub.bytes_in_buffer = src.size;
    cinfo.src = &src.pub;

    jpeg_read_header(&cinfo, TRUE);

    const int64_t pixels = int64_t(cinfo.image_width) * cinfo.image_height;
    if (pixels > kMaxDecodePixels)
        throw vcl::Exception(PictureError(
            path, QStringLiteral("图片太大(%1 x %2 像素,最多%3百万像素)")
                      .arg(cinfo.image_width)
                      .arg(cinfo.image_height)
                      .arg(kMaxDecodePixels / 1'000'000)));

    switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        cinfo.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_YCbCr:
    case JCS_RGB:
        // The bitmap's own byte order, straight from libjpeg's colour conversion.
        cinfo.out_color_space = JCS_EXT_BGR;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        cinfo.out_color_space = JCS_CMYK;
        break;
    default:
        throw vcl::Exception(PictureError(
            path, QStringLiteral("不支持的JPEG色彩空间(%1个分量)").arg(cinfo.num_components)));
    }
    cinfo.scale_num = 1;
    cinfo.scale_denom = ScaleDenominator(cinfo.image_width, cinfo.image_height, atLeast);

    jpeg_start_decompress(&cinfo);

    const int width = int(cinfo.output_width);
    const int height = int(cinfo.output_height);
    const int components = cinfo.output_components;
    const bool expected = (cinfo.out_color_space == JCS_GRAYSCALE && components == 1)
                          || (cinfo.out_color_space == JCS_EXT_BGR && components == 3)
                          || (cinfo.out_color_space == JCS_CMYK && components == 4);
    if (!expected || width <= 0 || height <= 0)
        throw vcl::Exception(PictureError(path, QStringLiteral("意外的JPEG输出格式")));

    result.Reshape(width, height, PixelFormat::Bit24); // every row is written below
    if (components == 4)
        cmykRow.resize(size_t(width) * 4);
    const bool invertedCmyk = cinfo.saw_Adobe_marker;

    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = int(cinfo.output_scanline);
        uint8_t *row = result.ScanLine(y);
        JSAMPROW target = components == 4 ? cmykRow.data() : row;
        if (jpeg_read_scanlines(&cinfo, &target, 1) != 1)
            throw vcl::Exception(PictureError(path, QStringLiteral("图片数据提前结束")));
        if (components == 1) {
            // Expand in place from the right so no grey byte is overwritten before it is used.
            for (int x = width - 1; x >= 0; --x) {
                const uint8_t v = row[x];
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = v;
            }
        } else if (components == 4) {
            // Adobe writes CMYK inverted (0 = full ink); plain CMYK holds the ink amounts.
            const uint8_t *p = cmykRow.data();
            for (int x = 0; x < width; ++x, p += 4) {
                int c = p[0], m = p[1], yl = p[2], k = p[3];
                if (!invertedCmyk) {
                    c = 255 - c;
                    m = 255 - m;
                    yl = 255 - yl;
                    k = 255 - k;
                }
                row[3 * x] = Mul255(yl, k);
                row[3 * x + 1] = Mul255(m, k);
                row[3 * x + 2] = Mul255(c, k);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    return result;
}

} // namespace

Bitmap DecodeJpeg(const QByteArray &data, const QString &name)
{
    return Decode(data, name);
}

Bitmap LoadJpegFile(const QString &path)
{
    return Decode(ReadPictureFile(path), path);
}

Bitmap DecodeJpegScaled(const QByteArray &data, QSize atLeast, const QString &name)
{
    return Decode(data, name, atLeast);
}

Bitmap LoadJpegFileScaled(const QString &path, QSize atLeast)
{
    return Decode(ReadPictureFile(path), path, atLeast);
}

QByteArray EncodeJpeg(const Bitmap &bitmap, int quality)
{
    if (bitmap.Empty())
        throw vcl::Exception(QStringLiteral("空图片无法压缩."));
    const volatile int clampedQuality = std::clamp(quality, 1, 100);

    jpeg_compress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    ErrorManager err;
    InstallErrorManager(err);
    cinfo.err = &err.pub;
    MemoryDestination dest;
    std::memset(&dest, 0, sizeof dest);
    std::vector<uint8_t> rgb(size_t(bitmap.Width()) * 3);
    QByteArray result;
    CompressGuard guard{&cinfo, &dest};

    if (setjmp(err.jump))
        throw vcl::Exception(QStringLiteral("无法压缩图片:%1").arg(JpegErrorText(err.code)));

    jpeg_create_compress(&cinfo);
    dest.pub.init_destination = InitDestination;
    dest.pub.empty_output_buffer = EmptyOutputBuffer;
    dest.pub.term_destination = TermDestination;
    cinfo.dest = &dest.pub;

    cinfo.image_width = JDIMENSION(bitmap.Width());
    cinfo.image_height = JDIMENSION(bitmap.Height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, clampedQuality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);

    const int width = bitmap.Width();
    const int bpp = bitmap.BytesPerPixel();
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint8_t *src = bitmap.ScanLine(int(cinfo.next_scanline));
        uint8_t *out = rgb.data();
        for (int x = 0; x < width; ++x, src += bpp, out += 3) {
            out[0] = src[2];
            out[1] = src[1];
            out[2] = src[0];
        }
        JSAMPROW row = rgb.data();
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);

    try {
        result = QByteArray(reinterpret_cast<const char *>(dest.buffer), qsizetype(dest.size));
    } catch (const std::bad_alloc &) {
        throw vcl::Exception(QStringLiteral("无法压缩图片:内存不足."));
    }
    return result;
}

void PatchJfifDensity(QByteArray &jpeg, int dpi)
{
    static const unsigned char kHeader[] = {0xFF, 0xD8, 0xFF, 0xE0};
    static const char kJfif[] = {'J', 'F', 'I', 'F', '\0'};
    const auto *bytes = reinterpret_cast<const unsigned char *>(jpeg.constData());
    const bool ok = jpeg.size() >= 20 && std::memcmp(bytes, kHeader, 4) == 0
                    && ((bytes[4] << 8) | bytes[5]) >= 16 && std::memcmp(bytes + 6, kJfif, 5) == 0;
    if (!ok)
        throw vcl::Exception(QStringLiteral("JPEG数据没有JFIF文件头,无法设置分辨率."));
    if (dpi <= 0)
        dpi = 381;
    const unsigned density = unsigned(dpi) & 0xFFFFu;
    jpeg[13] = char(1);
    jpeg[14] = char(density >> 8);
    jpeg[15] = char(density & 0xFF);
    jpeg[16] = char(density >> 8);
    jpeg[17] = char(density & 0xFF);
}

} // namespace graphics
