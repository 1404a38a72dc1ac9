#include "CompoundFile.h"

#include "Workbook.h"

#include <cstring>

namespace spreadsheet::detail {

namespace {

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr std::uint32_t kFreeSector = 0xFFFFFFFFu;
constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFAu;
constexpr std::uint32_t kMiniSectorSize = 64;

[[noreturn]] void Damaged()
{
    throw WorkbookError(ReadErrorKind::ReadError,
                        QStringLiteral("文件已损坏或不完整"));
}

} // namespace

bool CompoundFile::HasSignature(const QByteArray &data)
{
    static const char kSignature[8] = {'\xD0', '\xCF', '\x11', '\xE0',
                                       '\xA1', '\xB1', '\x1A', '\xE1'};
    return data.size() >= 8 && std::memcmp(data.constData(), kSignature, 8) == 0;
}

CompoundFile::CompoundFile(const QByteArray &data) : data_(data)
{
    if (!HasSignature(data) || data.size() < 512)
        Damaged();
    const char *h = data.constData();
    const std::uint16_t shift = U16(h + 0x1E);
    if ((shift != 9 && shift != 12) || U16(h + 0x20) != 6)
        Damaged();
    sectorSize_ = 1u << shift;
    const auto fileSize = static_cast<std::uint64_t>(data.size());
    sectorCount_ = fileSize > sectorSize_
        ? static_cast<std::uint32_t>((fileSize - sectorSize_ + sectorSize_ - 1) / sectorSize_)
        : 0;
    miniCutoff_ = U32(h + 0x38);
    const std::uint32_t perSector = sectorSize_ / 4;

    // Sectors that hold the allocation table: the header's 109, then the extra chain.
    std::vector<std::uint32_t> fatSectors;
    const std::uint32_t fatSectorCount = U32(h + 0x2C);
    if (fatSectorCount > sectorCount_)
        Damaged();
    for (int i = 0; i < 109 && fatSectors.size() < fatSectorCount; ++i)
        fatSectors.push_back(U32(h + 0x4C + 4 * i));
    std::uint32_t difat = U32(h + 0x44);
    for (std::uint32_t steps = 0; fatSectors.size() < fatSectorCount; ++steps) {
        if (difat >= sectorCount_ || steps > sectorCount_)
            Damaged();
        if (static_cast<std::uint64_t>(difat + 2) * sectorSize_ > fileSize)
            Damaged();
        const char *s = h + static_cast<std::size_t>(difat + 1) * sectorSize_;
        for (std::uint32_t i = 0; i + 1 < perSector && fatSectors.size() < fatSectorCount; ++i)
            fatSectors.push_back(U32(s + 4 * i));
        difat = U32(s + 4 * (perSector - 1));
    }
    fat_.reserve(static_cast<std::size_t>(fatSectorCount) * perSector);
    for (std::uint32_t sector : fatSectors) {
        if (sector >= sectorCount_ || static_cast<std::uint64_t>(sector + 2) * sectorSize_ > fileSize)
            Damaged();
        const char *s = h + static_cast<std::size_t>(sector + 1) * sectorSize_;
        for (std::uint32_t i = 0; i < perSector; ++i)
            fat_.push_back(U32(s + 4 * i));
    }

    // Directory.
    const QByteArray directory = ReadChain(U32(h + 0x30), UINT64_MAX);
    for (int off = 0; off + 128 <= directory.size(); off += 128) {
        const char *e = directory.constData() + off;
        Entry entry;
        entry.type = static_cast<unsigned char>(e[0x42]);
        const int nameBytes = U16(e + 0x40);
        if (nameBytes > 64 || nameBytes % 2 != 0)
            Damaged();
        const int chars = nameBytes >= 2 ? nameBytes / 2 - 1 : 0;
        for (int i = 0; i < chars; ++i)
            entry.name.append(QChar(U16(e + 2 * i)));
        entry.start = U32(e + 0x74);
        entry.size = U32(e + 0x78);
        if (sectorSize_ == 4096)
            entry.size |= static_cast<std::uint64_t>(U32(e + 0x7C)) << 32;
        entries_.push_back(entry);
    }
    if (entries_.empty() || entries_[0].type != 5
        || entries_[0].name != QLatin1String("Root Entry"))
        Damaged();

    // Mini stream and its allocation table, needed only for small streams.
    const std::uint32_t miniFatStart = U32(h + 0x3C);
    if (miniFatStart != kEndOfChain && miniFatStart != kFreeSector) {
        const QByteArray table = ReadChain(miniFatStart, UINT64_MAX);
        for (int off = 0; off + 4 <= table.size(); off += 4)
            miniFat_.push_back(U32(table.constData() + off));
        miniStream_ = ReadChain(entries_[0].start, entries_[0].size);
    }
}

std::vector<std::uint32_t> CompoundFile::Chain(const std::vector<std::uint32_t> &table,
                                               std::uint32_t start, std::uint64_t limit) const
{
    std::vector<std::uint32_t> chain;
    std::uint32_t sector = start;
    while (sector != kEndOfChain && chain.size() < limit) {
        if (sector > kMaxRegularSector || sector >= table.size() || chain.size() > table.size())
            Damaged();
        chain.push_back(sector);
        sector = table[sector];
    }
    return chain;
}

QByteArray CompoundFile::ReadChain(std::uint32_t start, std::uint64_t size) const
{
    const std::uint64_t sectors =
        size == UINT64_MAX ? UINT64_MAX : (size + sectorSize_ - 1) / sectorSize_;
    if (size != UINT64_MAX && size > static_cast<std::uint64_t>(data_.size()))
        Damaged();
    const std::vector<std::uint32_t> chain = Chain(fat_, start, sectors);
    if (size != UINT64_MAX && chain.size() < sectors)
        Damaged();
    QByteArray out;
    out.reserve(static_cast<int>(chain.size() * sectorSize_));
    for (std::uint32_t sector : chain) {
        const std::uint64_t offset = static_cast<std::uint64_t>(sector + 1) * sectorSize_;
        if (sector >= sectorCount_ || offset >= static_cast<std::uint64_t>(data_.size()))
            Damaged();
        const std::uint64_t available = static_cast<std::uint64_t>(data_.size()) - offset;
        const int n = static_cast<int>(available < sectorSize_ ? available : sectorSize_);
        out.append(data_.constData() + offset, n);
    }
    if (size != UINT64_MAX) {
        if (static_cast<std::uint64_t>(out.size()) < size)
            Damaged();
        out.truncate(static_cast<int>(size));
    }
    return out;
}

QByteArray CompoundFile::ReadMiniChain(std::uint32_t start, std::uint64_t size) const
{
    // A chain that runs round a few sectors could otherwise make a small file claim gigabytes.
    if (size > static_cast<std::uint64_t>(miniStream_.size()))
        Damaged();
    const std::uint64_t sectors = (size + kMiniSectorSize - 1) / kMiniSectorSize;
    const std::vector<std::uint32_t> chain = Chain(miniFat_, start, sectors);
    if (chain.size() < sectors)
        Damaged();
    QByteArray out;
    for (std::uint32_t sector : chain) {
        const std::uint64_t offset = static_cast<std::uint64_t>(sector) * kMiniSectorSize;
        if (offset + kMiniSectorSize > static_cast<std::uint64_t>(miniStream_.size()))
            Damaged();
        out.append(miniStream_.constData() + offset, kMiniSectorSize);
    }
    out.truncate(static_cast<int>(size));
    return out;
}

const CompoundFile::Entry *CompoundFile::FindStream(const QString &name) const
{
    for (const Entry &entry : entries_) {
        if (entry.type == 2 && entry.name.compare(name, Qt::CaseInsensitive) == 0)
            return &entry;
    }
    return nullptr;
}

bool CompoundFile::HasStream(const QString &name) const
{
    return FindStream(name) != nullptr;
}

QByteArray CompoundFile::ReadStream(const QString &name) const
{
    const Entry *entry = FindStream(name);
    if (!entry)
        return QByteArray();
    if (entry->size < miniCutoff_)
        return ReadMiniChain(entry->start, entry->size);
    return ReadChain(entry->start, entry->size);
}

} // namespace spreadsheet::detail
