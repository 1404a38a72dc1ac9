// Read-only access to an OLE compound document (the container of .xls workbooks), streamed from
// the file in pieces.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QFile;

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

// Bytes at given positions: an open file or bytes in memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Reads exactly n bytes at offset into out; false when they are not all there.
    virtual bool ReadAt(std::uint64_t offset, char *out, std::size_t n) const = 0;
};

// The bytes of an open file, read with pread: nothing is copied ahead.
class FileSource : public ByteSource {
public:
    explicit FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    bool ReadAt(std::uint64_t offset, char *out, std::size_t n) const override;

private:
    int fd_;
    std::uint64_t size_;
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(const QByteArray &data) : data_(data) {}
    std::uint64_t Size() const override { return static_cast<std::uint64_t>(data_.size()); }
    bool ReadAt(std::uint64_t offset, char *out, std::size_t n) const override;

private:
    const QByteArray &data_;
};

// The directory and allocation tables of a compound document; streams are read in order, a run
// of sectors at a time. Every sector chain is bounds- and cycle-checked; a damaged or truncated
// file throws WorkbookError(ReadError).
class CompoundFile {
public:
    // The source must outlive the object and its stream readers.
    explicit CompoundFile(const ByteSource &source);
    // Over bytes in memory (the array must outlive the object).
    explicit CompoundFile(const QByteArray &data);
    ~CompoundFile();

    static bool HasSignature(const QByteArray &head);

    // Streams are looked up by name without regard to case, anywhere in the tree.
    bool HasStream(const QString &name) const;
    // The whole stream; an empty array when there is no such stream.
    QByteArray ReadStream(const QString &name) const;

    // Reads one stream from its start to its end, in pieces.
    class StreamReader {
    public:
        // The next bytes of the stream, at most max of them, into out; 0 at the end.
        std::size_t Read(char *out, std::size_t max);
        std::uint64_t Size() const { return size_; }

    private:
        friend class CompoundFile;
        StreamReader(const CompoundFile &file, std::uint32_t start, std::uint64_t size, bool mini);
        const CompoundFile &file_;
        std::uint32_t sector_;
        std::uint64_t size_;
        std::uint64_t done_ = 0;
        bool mini_;
        std::vector<bool> seen_; // sectors already read: a chain that runs round is damaged
    };
    // nullptr when there is no such stream.
    std::unique_ptr<StreamReader> OpenStream(const QString &name) const;

private:
    struct Entry {
        QString name;
        int type = 0;
        std::uint32_t start = 0;
        std::uint64_t size = 0;
    };

    void Init();
    // Reads a sector into out (sectorSize_ bytes of room); a sector cut short by the end of the
    // file is damaged when whole is set. Returns the bytes read.
    std::size_t ReadSector(std::uint32_t sector, char *out, bool whole = true) const;
    QByteArray ReadChain(std::uint32_t start, std::uint64_t size, std::uint64_t cap) const;
    const Entry *FindStream(const QString &name) const;

    std::unique_ptr<ByteSource> owned_;
    const ByteSource *source_;
    std::uint32_t sectorSize_ = 512;
    std::uint32_t sectorCount_ = 0;
    std::uint32_t miniCutoff_ = 4096;
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> miniFat_;
    std::vector<Entry> entries_;
    QByteArray miniStream_;
};

} // namespace spreadsheet::detail
