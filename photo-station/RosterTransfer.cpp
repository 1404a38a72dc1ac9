// The roster hand-over block between the import worker and the main window.
#include "RosterTransfer.h"

#include "base/Gb18030.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int kFieldSize = 256;
constexpr int kFirstField = 4;

} // namespace

QString RosterBlockName()
{
    return QStringLiteral("mymemmapping2.0");
}

QByteArray CutGb18030(const QByteArray &bytes, int maxBytes)
{
    if (bytes.size() <= maxBytes)
        return bytes;
    // One byte below 0x81 (and 0xFF); four bytes when the second is a digit; else two.
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.constData());
    const int n = static_cast<int>(bytes.size());
    int end = 0;
    while (end < n) {
        int length = 1;
        if (b[end] >= 0x81 && b[end] <= 0xFE)
            length = end + 1 < n && b[end + 1] >= 0x30 && b[end + 1] <= 0x39 ? 4 : 2;
        if (end + length > maxBytes)
            break;
        end += length;
    }
    return bytes.left(end);
}

void WriteRosterRow(unsigned char *block, int row, const QStringList &texts)
{
    const auto value = static_cast<std::uint32_t>(row);
    for (int i = 0; i < 4; ++i)
        block[i] = static_cast<unsigned char>(value >> (8 * i));
    for (int f = 0; f < kRosterFieldCount; ++f) {
        const QString text = f < texts.size() ? texts[f] : QString();
        const QByteArray bytes = CutGb18030(win32::EncodeGb18030(text), kRosterTextBytes);
        unsigned char *field = block + kFirstField + f * kFieldSize;
        field[0] = static_cast<unsigned char>(bytes.size());
        if (!bytes.isEmpty())
            std::memcpy(field + 1, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
}

int ReadRosterRow(const unsigned char *block, QStringList &texts)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(block[i]) << (8 * i);
    texts.clear();
    for (int f = 0; f < kRosterFieldCount; ++f) {
        const unsigned char *field = block + kFirstField + f * kFieldSize;
        texts << win32::DecodeGb18030(
            QByteArray(reinterpret_cast<const char *>(field + 1), field[0]));
    }
    return static_cast<int>(value);
}
