// GB18030 text, for files shared with the Chinese code page: encoding and decoding that never fail.
#pragma once

#include <QByteArray>
#include <QString>

namespace win32 {

// Text files that the programs share with the Chinese ANSI code page are kept in GB18030: the same
// bytes as code page 936 for every character it has, and lossless for all others.

// Never fails: a character that cannot be encoded becomes "?".
QByteArray EncodeGb18030(const QString &text);

// Never fails: an invalid byte becomes U+FFFD, except a lone 0x80, which code page 936 reads
// as "€".
QString DecodeGb18030(const QByteArray &bytes);

} // namespace win32
