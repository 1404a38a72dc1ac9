// GB18030 text through iconv: encoding and decoding that never fail.
#include "Gb18030.h"

#include <cerrno>
#include <iconv.h>

namespace win32 {

namespace {

bool IsAscii(const QByteArray &bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Runs iconv over the whole input; onInvalid appends a substitute for the sequence at *in and
// returns how many input bytes to skip.
template <typename OnInvalid>
QByteArray Convert(const char *to, const char *from, const QByteArray &input, OnInvalid onInvalid)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QByteArray();
    QByteArray out;
    out.reserve(input.size() * 2 + 16);
    char buffer[4096];
    char *in = const_cast<char *>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    while (inLeft > 0) {
        char *dst = buffer;
        size_t dstLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        const int err = errno;
        out.append(buffer, static_cast<int>(dst - buffer));
        if (rc != static_cast<size_t>(-1) || err == E2BIG)
            continue;
        // EILSEQ or EINVAL (a sequence cut short by the end of the input).
        size_t skip = onInvalid(out, reinterpret_cast<const unsigned char *>(in), inLeft);
        if (skip == 0 || skip > inLeft)
            skip = inLeft;
        in += skip;
        inLeft -= skip;
    }
    char *dst = buffer;
    size_t dstLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buffer, static_cast<int>(dst - buffer));
    iconv_close(cd);
    return out;
}

} // namespace

QByteArray EncodeGb18030(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    if (IsAscii(utf8))
        return utf8;
    return Convert("GB18030", "UTF-8", utf8, [](QByteArray &out, const unsigned char *p, size_t) {
        out.append('?');
        // Skip one UTF-8 sequence.
        if (p[0] >= 0xF0)
            return size_t(4);
        if (p[0] >= 0xE0)
            return size_t(3);
        if (p[0] >= 0xC0)
            return size_t(2);
        return size_t(1);
    });
}

QString DecodeGb18030(const QByteArray &bytes)
{
    if (IsAscii(bytes))
        return QString::fromLatin1(bytes);
    return QString::fromUtf8(
        Convert("UTF-8", "GB18030", bytes, [](QByteArray &out, const unsigned char *p, size_t) {
            out.append(p[0] == 0x80 ? "\xE2\x82\xAC" : "\xEF\xBF\xBD");
            return size_t(1);
        }));
}

} // namespace win32
