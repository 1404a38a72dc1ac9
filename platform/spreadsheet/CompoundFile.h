#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace spreadsheet::detail {

// Little-endian integers at a byte position.
inline std::uint16_t U16(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

inline std::uint32_t U32(const char *p)
{
    const auto *b = reinterpret_cast<const unsigned char *>(p);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// Read-only view of an OLE compound document held in memory. Every sector chain is bounds- and
// cycle-checked; a damaged or truncated file throws WorkbookError(ReadError).
class CompoundFile {
public:
    explicit CompoundFile(const QByteArray &data);

    static bool HasSignature(const QByteArray &data);

    // Streams are looked up by name without regard to case, anywhere in the tree.
    bool HasStream(const QString &name) const;
    // The stream's bytes; an empty array when there is no such stream.
    QByteArray ReadStream(const QString &name) const;

private:
    struct Entry {
        QString name;
        int type = 0;
        std::uint32_t start = 0;
        std::uint64_t size = 0;
    };

    std::vector<std::uint32_t> Chain(const std::vector<std::uint32_t> &table,
                                     std::uint32_t start, std::uint64_t limit) const;
    QByteArray ReadChain(std::uint32_t start, std::uint64_t size) const;
    QByteArray ReadMiniChain(std::uint32_t start, std::uint64_t size) const;
    const Entry *FindStream(const QString &name) const;

    const QByteArray &data_;
    std::uint32_t sectorSize_ = 512;
    std::uint32_t sectorCount_ = 0;
    std::uint32_t miniCutoff_ = 4096;
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> miniFat_;
    std::vector<Entry> entries_;
    QByteArray miniStream_;
};

} // namespace spreadsheet::detail
