// JPEG files through libjpeg: decoding, encoding at a quality, the size at a quality, the dpi.
#pragma once

#include "Bitmap.h"

#include <QByteArray>
#include <QSize>
#include <QString>

namespace graphics {

// Largest picture the decoders accept, in pixels; larger ones are refused before decoding.
constexpr int64_t kMaxDecodePixels = 100'000'000;

// Decodes a JPEG file or stream into a 24-bit bitmap. Grayscale is expanded to B = G = R, CMYK
// and YCCK are converted to RGB; no rotation is applied. A truncated or corrupt stream, another
// colour space or a picture over kMaxDecodePixels throws vcl::Exception (naming the file, or
// `name` for data from elsewhere).
Bitmap LoadJpegFile(const QString &path);
Bitmap DecodeJpeg(const QByteArray &data, const QString &name = QString());

// The same, for a picture shown or printed in a box of atLeast pixels: decoded at the smallest
// of libjpeg's DCT scales 1/8, 1/4 and 1/2 whose result is at least that large in both
// directions, at full size when none is (or atLeast is empty). The pixel limit applies to the
// picture's full size.
Bitmap LoadJpegFileScaled(const QString &path, QSize atLeast);
Bitmap DecodeJpegScaled(const QByteArray &data, QSize atLeast, const QString &name = QString());

// Compresses a 24- or 32-bit bitmap into a baseline JFIF stream: YCbCr, 2x2 luminance sampling,
// standard Huffman tables, the given quality (clamped to 1..100) with baseline tables, and no
// segment besides the JFIF APP0 header. Throws vcl::Exception for an empty bitmap.
QByteArray EncodeJpeg(const Bitmap &bitmap, int quality);

// Writes the density unit "dots per inch" and dpi as the X and Y density into the JFIF APP0
// header at the start of the stream (bytes 13 to 17); 381 when dpi <= 0, the low 16 bits of dpi
// otherwise. Throws vcl::Exception when the stream does not begin with a JFIF APP0 header.
void PatchJfifDensity(QByteArray &jpeg, int dpi);

} // namespace graphics
