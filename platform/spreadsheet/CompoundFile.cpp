// Read-only access to an OLE compound document, streamed from the file in pieces.
#include "CompoundFile.h"

#include "Workbook.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace spreadsheet::detail {

namespace {

// Allocation-table marker that ends a sector chain: ReadChain stops on it, and the mini table's
// start may hold it when the file has no small streams.
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFFu;
// Values above this are markers, not sector numbers, so a chain that reaches one before
// kEndOfChain is damaged.
constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFAu;
constexpr std::uint32_t kMiniSectorSize = 64;
// Real documents hold a few dozen directory entries; a directory of more is not read.
constexpr std::uint64_t kMaxDirectoryBytes = 1u << 20;

// Every structural fault in the container ends here as a ReadError, so callers see one kind for
// damaged and for truncated files.
[[noreturn]] void Damaged()
{
    throw WorkbookError(ReadErrorKind::ReadError,
                        QStringLiteral("文件已损坏或不完整"));
}

} // namespace

bool FileSource::ReadAt(std::uint64_t offset, char *out, std::size_t n) const
{
    // Written as n > size_ - offset rather than offset + n > size_, so a huge offset or n cannot
    // wrap round and pass the check.
    if (offset > size_ || n > size_ - offset)
        return false;
    while (n > 0) {
        // pread may return fewer bytes than asked. The loop keeps reading from the advanced offset
        // and retries on EINTR. It treats end of file (0) or any other error as failure.
        const ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        offset += static_cast<std::uint64_t>(got);
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

bool MemorySource::ReadAt(std::uint64_t offset, char *out, std::size_t n) const
{
    const auto size = static_cast<std::uint64_t>(data_.size());
    // Same wrap-safe bounds test as FileSource: the whole range must lie inside the array, or
    // nothing is copied.
    if (offset > size || n > size - offset)
        return false;
    std::memcpy(out, data_.constData() + offset, n);
    return true;
}

bool CompoundFile::HasSignature(const QByteArray &head)
{
    static const char kSignature[8] = {'\xD0', '\xCF', '\x11', '\xE0',
                                       '\xA1', '\xB1', '\x1A', '\xE1'};
    return head.size() >= 8 && std::memcmp(head.constData(), kSignature, 8) == 0;
}

CompoundFile::CompoundFile(const QByteArray &data)
    : owned_(std::make_unique<MemorySource>(data)), source_(owned_.get())
{
    Init();
}

CompoundFile::CompoundFile(const ByteSource &source) : source_(&source)
{
    Init();
}

CompoundFile::~CompoundFile() = default;

void CompoundFile::Init()
{
    const std::uint64_t fileSize = source_->Size();
    char h[512];
    // The header takes the first 512 bytes. A shorter file, or one whose first eight bytes differ
    // from the signature, is not a compound document.
    if (fileSize < 512 || !source_->ReadAt(0, h, 512) || !HasSignature(QByteArray::fromRawData(h, 8)))
        Damaged();
    const std::uint16_t shift = U16(h + 0x1E);
    // Only 512-byte (shift 9) and 4096-byte (shift 12) sectors are accepted. The mini sector field
    // must give 1 << 6 = 64 bytes to match kMiniSectorSize.
    if ((shift != 9 && shift != 12) || U16(h + 0x20) != 6)
        Damaged();
    sectorSize_ = 1u << shift;
    // Sectors start after one sector-sized header, and a last partial sector counts: a 5000-byte
    // file with 512-byte sectors gives (5000 - 512 + 511) / 512 = 9 sectors.
    const std::uint64_t sectors =
        fileSize > sectorSize_ ? (fileSize - sectorSize_ + sectorSize_ - 1) / sectorSize_ : 0;
    if (sectors > kMaxRegularSector)
        Damaged();
    sectorCount_ = static_cast<std::uint32_t>(sectors);
    miniCutoff_ = U32(h + 0x38);
    const std::uint32_t perSector = sectorSize_ / 4;
    std::vector<char> sector(sectorSize_);

    // Sectors that hold the allocation table: the header's 109, then the extra chain.
    std::vector<std::uint32_t> fatSectors;
    const std::uint32_t fatSectorCount = U32(h + 0x2C);
    // Each allocation-table sector must itself be a sector of the file, so a larger count cannot
    // be genuine.
    if (fatSectorCount > sectorCount_)
        Damaged();
    for (int i = 0; i < 109 && fatSectors.size() < fatSectorCount; ++i)
        fatSectors.push_back(U32(h + 0x4C + 4 * i));
    std::uint32_t difat = U32(h + 0x44);
    // Each extra sector holds perSector - 1 table-sector numbers and ends with the number of the
    // next one. steps bounds the walk, so a chain that loops is caught as damaged.
    for (std::uint32_t steps = 0; fatSectors.size() < fatSectorCount; ++steps) {
        if (difat >= sectorCount_ || steps > sectorCount_)
            Damaged();
        ReadSector(difat, sector.data());
        for (std::uint32_t i = 0; i + 1 < perSector && fatSectors.size() < fatSectorCount; ++i)
            fatSectors.push_back(U32(sector.data() + 4 * i));
        difat = U32(sector.data() + 4 * (perSector - 1));
    }
    // Entries past the file's last sector can only point outside it: they are not kept.
    fat_.reserve(std::min<std::uint64_t>(static_cast<std::uint64_t>(fatSectorCount) * perSector,
                                         sectorCount_));
    for (std::uint32_t s : fatSectors) {
        // The table is cut at sectorCount_ entries. So fat_.size() never exceeds sectorCount_, and
        // any index below it is a sector inside the file.
        if (fat_.size() >= sectorCount_)
            break;
        ReadSector(s, sector.data());
        for (std::uint32_t i = 0; i < perSector && fat_.size() < sectorCount_; ++i)
            fat_.push_back(U32(sector.data() + 4 * i));
    }

    // Directory.
    const QByteArray directory = ReadChain(U32(h + 0x30), UINT64_MAX, kMaxDirectoryBytes);
    // Directory entries are 128 bytes each; a trailing partial entry is ignored.
    for (int off = 0; off + 128 <= directory.size(); off += 128) {
        const char *e = directory.constData() + off;
        Entry entry;
        entry.type = static_cast<unsigned char>(e[0x42]);
        const int nameBytes = U16(e + 0x40);
        if (nameBytes > 64 || nameBytes % 2 != 0)
            Damaged();
        // The stored length counts bytes, including a terminating zero: "Root Entry" is stored as
        // 22 bytes, giving 22 / 2 - 1 = 10 characters.
        const int chars = nameBytes >= 2 ? nameBytes / 2 - 1 : 0;
        for (int i = 0; i < chars; ++i)
            entry.name.append(QChar(U16(e + 2 * i)));
        entry.start = U32(e + 0x74);
        entry.size = U32(e + 0x78);
        // Only files with 4096-byte sectors use the high half of the size; with 512-byte sectors
        // those bytes are not read.
        if (sectorSize_ == 4096)
            entry.size |= static_cast<std::uint64_t>(U32(e + 0x7C)) << 32;
        entries_.push_back(entry);
    }
    // The first entry must be the root storage (type 5); its start and size locate the mini stream
    // below.
    if (entries_.empty() || entries_[0].type != 5
        || entries_[0].name != QLatin1String("Root Entry"))
        Damaged();

    // Mini stream and its allocation table, needed only for small streams.
    const std::uint32_t miniFatStart = U32(h + 0x3C);
    // Either marker means there is no mini table, and miniFat_ and miniStream_ stay empty.
    // OpenStream then rejects any small stream with a nonzero size, since it cannot fit in an
    // empty mini stream.
    if (miniFatStart != kEndOfChain && miniFatStart != kFreeSector) {
        const QByteArray table = ReadChain(miniFatStart, UINT64_MAX, fileSize);
        for (int off = 0; off + 4 <= table.size(); off += 4)
            miniFat_.push_back(U32(table.constData() + off));
        // The root entry's chain, read to its recorded size, is the mini stream that small streams
        // are copied from in StreamReader::Read.
        miniStream_ = ReadChain(entries_[0].start, entries_[0].size, fileSize);
    }
}

std::size_t CompoundFile::ReadSector(std::uint32_t sector, char *out, bool whole) const
{
    if (sector >= sectorCount_)
        Damaged();
    // Sector numbers count from the end of the header sector: with 512-byte sectors, sector 3
    // starts at (3 + 1) * 512 = 2048.
    const std::uint64_t offset = (static_cast<std::uint64_t>(sector) + 1) * sectorSize_;
    const std::uint64_t size = source_->Size();
    const std::uint64_t available = size > offset ? size - offset : 0;
    // The last sector of a file may be cut short where only part of it is needed.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(available, sectorSize_));
    // A sector wholly past the end of the file is always damaged; a short one is allowed only when
    // whole is false.
    if (n == 0 || (whole && n < sectorSize_) || !source_->ReadAt(offset, out, n))
        Damaged();
    return n;
}

QByteArray CompoundFile::ReadChain(std::uint32_t start, std::uint64_t size, std::uint64_t cap) const
{
    // UINT64_MAX as size means the length is unknown: the chain is then read to its end marker,
    // but no further than cap bytes.
    if (size != UINT64_MAX && size > cap)
        Damaged();
    QByteArray out;
    // seen marks sectors already visited, so a chain that points back into itself throws instead
    // of looping.
    std::vector<bool> seen(sectorCount_);
    std::uint32_t sector = start;
    const std::uint64_t want = size == UINT64_MAX ? cap : size;
    // For a known size the walk stops once enough bytes are in, even if the chain goes on; for an
    // unknown size it stops at cap.
    while (sector != kEndOfChain && static_cast<std::uint64_t>(out.size()) < want) {
        if (sector > kMaxRegularSector || sector >= fat_.size() || seen[sector])
            Damaged();
        seen[sector] = true;
        const qsizetype at = out.size();
        out.resize(at + sectorSize_);
        // The buffer first grows by a full sector, then shrinks to what ReadSector read. It is
        // less only for a sector cut short by the end of the file.
        out.resize(at + static_cast<qsizetype>(ReadSector(sector, out.data() + at, false)));
        sector = fat_[sector];
    }
    // A chain shorter than its recorded size is damaged. A longer one is cut to the size, which
    // drops the padding of its last sector.
    if (size != UINT64_MAX) {
        if (static_cast<std::uint64_t>(out.size()) < size)
            Damaged();
        out.truncate(static_cast<qsizetype>(size));
    } else if (sector != kEndOfChain) {
        Damaged(); // longer than the cap
    }
    return out;
}

const CompoundFile::Entry *CompoundFile::FindStream(const QString &name) const
{
    for (const Entry &entry : entries_) {
        // Only stream entries (type 2) match. When two storages hold streams of the same name, the
        // first in directory order wins.
        if (entry.type == 2 && entry.name.compare(name, Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}

bool CompoundFile::HasStream(const QString &name) const
{
    return FindStream(name) != nullptr;
}

std::unique_ptr<CompoundFile::StreamReader> CompoundFile::OpenStream(const QString &name) const
{
    const Entry *entry = FindStream(name);
    if (!entry)
        return nullptr;
    // Streams below the cutoff live in 64-byte mini sectors. With a cutoff of 4096, a 4095-byte
    // stream is read from the mini stream and a 4096-byte one from regular sectors.
    const bool mini = entry->size < miniCutoff_;
    // A stream cannot be longer than what holds it; a chain that claims more runs round.
    if (entry->size > (mini ? static_cast<std::uint64_t>(miniStream_.size()) : source_->Size()))
        Damaged();
    return std::unique_ptr<StreamReader>(new StreamReader(*this, entry->start, entry->size, mini));
}

QByteArray CompoundFile::ReadStream(const QString &name) const
{
    std::unique_ptr<StreamReader> reader = OpenStream(name);
    if (!reader)
        return QByteArray();
    QByteArray out(static_cast<qsizetype>(reader->Size()), Qt::Uninitialized);
    std::size_t done = 0;
    // Each call asks for everything still missing, so Read takes whole pieces until the stream
    // ends; a call that yields nothing before then is treated as damage.
    while (done < reader->Size()) {
        const std::size_t n = reader->Read(out.data() + done, reader->Size() - done);
        if (n == 0)
            Damaged();
        done += n;
    }
    return out;
}

CompoundFile::StreamReader::StreamReader(const CompoundFile &file, std::uint32_t start,
                                         std::uint64_t size, bool mini)
    : file_(file), sector_(start), size_(size), mini_(mini),
      seen_(mini ? file.miniFat_.size() : file.fat_.size())
{
}

std::size_t CompoundFile::StreamReader::Read(char *out, std::size_t max)
{
    // Mini streams advance in 64-byte units through the mini table, others in file sectors through
    // the main table.
    const std::uint32_t unit = mini_ ? kMiniSectorSize : file_.sectorSize_;
    const std::vector<std::uint32_t> &table = mini_ ? file_.miniFat_ : file_.fat_;
    std::size_t written = 0;
    // Whole sectors only, except at the end of the stream; runs of neighbouring sectors are
    // read at once.
    while (done_ < size_ && max - written >= std::min<std::uint64_t>(unit, size_ - done_)) {
        const std::uint32_t first = sector_;
        std::uint32_t count = 0;
        std::uint64_t runBytes = 0;
        // The run grows while the chain's next sector directly follows the run and its piece still
        // fits, so consecutive sectors cost one copy or one read.
        do {
            if (sector_ > kMaxRegularSector || sector_ >= table.size() || seen_[sector_])
                Damaged();
            seen_[sector_] = true;
            // Only the stream's last sector is taken in part.
            const std::uint64_t take = std::min<std::uint64_t>(unit, size_ - done_ - runBytes);
            runBytes += take;
            ++count;
            sector_ = table[sector_];
        } while (done_ + runBytes < size_ && sector_ == first + count
                 && max - written - runBytes >= std::min<std::uint64_t>(unit, size_ - done_ - runBytes));
        if (mini_) {
            const std::uint64_t offset = static_cast<std::uint64_t>(first) * kMiniSectorSize;
            // The run must lie inside the mini stream held in memory, at the mini-sector number
            // times 64.
            if (offset + runBytes > static_cast<std::uint64_t>(file_.miniStream_.size()))
                Damaged();
            std::memcpy(out + written, file_.miniStream_.constData() + offset, runBytes);
        } else {
            // Only the bytes the stream needs must be in the file.
            const std::uint64_t offset = (static_cast<std::uint64_t>(first) + 1) * unit;
            // ReadAt demands only the bytes the stream uses, so a file whose last sector is cut
            // short after the stream's end still reads.
            if (first >= file_.sectorCount_ || !file_.source_->ReadAt(offset, out + written, runBytes))
                Damaged();
        }
        written += static_cast<std::size_t>(runBytes);
        done_ += runBytes;
    }
    return written;
}

} // namespace spreadsheet::detail
