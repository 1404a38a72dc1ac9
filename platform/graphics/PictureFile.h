// Whole picture files read into memory under a size limit, and the message for unreadable ones.
#pragma once

#include <QByteArray>
#include <QString>

namespace graphics {

// Largest picture file the loaders read, in bytes.
constexpr qint64 kMaxPictureFileBytes = qint64(1) << 30;

// Reads a whole picture file into memory. Throws vcl::Exception naming the file when it cannot
// be opened or read, or is larger than kMaxPictureFileBytes.
QByteArray ReadPictureFile(const QString &path);

// The message of a picture that cannot be read: the file (or "picture data" when there is no
// file name) and the reason.
QString PictureError(const QString &path, const QString &reason);

} // namespace graphics
