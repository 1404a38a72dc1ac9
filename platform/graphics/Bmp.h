// Windows bitmap files read and written, and the loader that tells a JPEG from a bitmap by content.
#pragma once

#include "Bitmap.h"

#include <QByteArray>
#include <QString>

namespace graphics {

// Reads a Windows bitmap file into a 24-bit bitmap: 1, 4 and 8 bits with a palette (uncompressed
// or RLE), 16 and 32 bits (plain or with bit-field masks) and 24 bits; rows bottom-up or top-down.
// A truncated, corrupt or unsupported file, or a picture over kMaxDecodePixels, throws
// vcl::Exception naming the file (or `name` for data from elsewhere).
Bitmap LoadBmpFile(const QString &path);
Bitmap DecodeBmp(const QByteArray &data, const QString &name = QString());

// Writes a 24-bit bottom-up bitmap file (54-byte header, rows padded to 4 bytes) through a
// temporary file in the same folder that replaces the target only when complete.
// Throws vcl::Exception naming the file when it cannot be written or the bitmap is empty.
void SaveBmpFile(const Bitmap &bitmap, const QString &path);
QByteArray EncodeBmp(const Bitmap &bitmap);

// Loads a JPEG or a bitmap file, chosen by the file's first bytes whatever its extension;
// any other content throws vcl::Exception naming the file.
Bitmap LoadPictureFile(const QString &path);

} // namespace graphics
