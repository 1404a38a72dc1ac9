// Workbooks written by the tests themselves: large or hostile files that are not committed.
#include "WorkbookFiles.h"

#include <QFile>

#include <zip.h>

#include <cstring>
#include <map>

namespace testsupport {

namespace {

// The three namespaces are pasted into every generated part: the main one on workbook, worksheet
// and shared-string roots, the relationship one on the r: prefix and relationship types, the
// package one on the two relationship files.
const char kMainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char kRelNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char kPackageRelNs[] = "http://schemas.openxmlformats.org/package/2006/relationships";

// Writes the low 16 bits little-endian into existing bytes; for example 0x1234 puts 0x34 at `at`
// and 0x12 at `at + 1`. The caller must have sized `b` already.
void Put16(QByteArray &b, int at, unsigned v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

void Put32(QByteArray &b, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

QByteArray Le16(unsigned v)
{
    QByteArray b(2, '\0');
    Put16(b, 0, v);
    return b;
}

// XLUnicodeString with 16-bit characters.
QByteArray UnicodeString(const QString &text, bool wideCount)
{
    // The count is of UTF-16 units, in two bytes for labels and one byte for sheet names; the flag
    // byte that follows marks the characters as 16-bit, so "AB" with a one-byte count becomes 02
    // 01 41 00 42 00.
    QByteArray b = wideCount ? Le16(unsigned(text.size())) : QByteArray(1, char(text.size()));
    b.append('\x01');
    for (QChar c : text)
        b.append(Le16(c.unicode()));
    return b;
}

} // namespace

bool WriteZipParts(const QString &path, const std::map<std::string, std::string> &parts, bool store)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    for (const auto &[name, text] : parts) {
        // With freep 0 libzip borrows the text's bytes without freeing them, so `parts` must
        // outlive zip_close, where the data is actually read.
        zip_source_t *source = zip_source_buffer(zip, text.data(), text.size(), 0);
        const zip_int64_t index = source ? zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE) : -1;
        if (index < 0
            || zip_set_file_compression(zip, static_cast<zip_uint64_t>(index),
                                        store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, store ? 0 : 1) < 0) {
            // Only a source that zip_file_add refused still belongs to the caller; once added, the
            // archive owns it and zip_discard releases it.
            if (index < 0)
                zip_source_free(source);
            zip_discard(zip);
            return false;
        }
    }
    // Parts are written in the map's sorted name order; nothing reaches the disk until this close
    // succeeds.
    return zip_close(zip) == 0;
}

bool WriteXlsx(const QString &path, const std::vector<XlsxSheet> &sheets,
               const std::string &sharedStrings, bool store)
{
    // Sheet i (from 0) becomes sheet number n = i + 1, with relationship rIdn and part
    // worksheets/sheetn.xml. Names and sheet data go in as given, so the caller supplies XML-ready
    // text.
    std::string workbook = std::string("<workbook xmlns=\"") + kMainNs + "\" xmlns:r=\"" + kRelNs + "\"><sheets>";
    std::string rels = std::string("<Relationships xmlns=\"") + kPackageRelNs + "\">";
    std::map<std::string, std::string> parts;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        workbook += "<sheet name=\"" + sheets[i].name + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + kRelNs + "/worksheet\" Target=\"worksheets/sheet" + n
            + ".xml\"/>";
        parts["xl/worksheets/sheet" + n + ".xml"] =
            std::string("<worksheet xmlns=\"") + kMainNs + "\"><sheetData>" + sheets[i].sheetData
            + "</sheetData></worksheet>";
    }
    // The shared-string part and its relationship exist only when the caller passes strings.
    if (!sharedStrings.empty()) {
        rels += std::string("<Relationship Id=\"rIdS\" Type=\"") + kRelNs
            + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        parts["xl/sharedStrings.xml"] = std::string("<sst xmlns=\"") + kMainNs + "\">" + sharedStrings + "</sst>";
    }
    parts["xl/workbook.xml"] = workbook + "</sheets></workbook>";
    parts["xl/_rels/workbook.xml.rels"] = rels + "</Relationships>";
    parts["_rels/.rels"] = std::string("<Relationships xmlns=\"") + kPackageRelNs
        + "\"><Relationship Id=\"rId1\" Type=\"" + kRelNs
        + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";

    return WriteZipParts(path, parts, store);
}

std::string InlineCell(const std::string &address, const std::string &text)
{
    // The text is inserted unescaped, so markup in it becomes part of the sheet.
    return "<c r=\"" + address + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

QByteArray BiffRecord(int type, const QByteArray &data)
{
    // Every record is a two-byte type and a two-byte body length, then the body.
    return Le16(unsigned(type)) + Le16(unsigned(data.size())) + data;
}

QByteArray BiffBof(int type)
{
    QByteArray data = Le16(0x0600) + Le16(unsigned(type)) + QByteArray(12, '\0');
    return BiffRecord(0x0809, data);
}

QByteArray BiffBoundSheet(const QString &name)
{
    // The first four of the six zero bytes are a placeholder for the sheet's stream offset, which
    // XlsWorkbookStream patches.
    return BiffRecord(0x0085, QByteArray(6, '\0') + UnicodeString(name, false));
}

QByteArray BiffLabel(int row, int column, const QString &text)
{
    return BiffRecord(0x0204, Le16(unsigned(row)) + Le16(unsigned(column)) + Le16(0x0F)
                                  + UnicodeString(text, true));
}

QByteArray BiffNumber(int row, int column, double value)
{
    QByteArray bits(8, '\0');
    std::memcpy(bits.data(), &value, 8);
    return BiffRecord(0x0203, Le16(unsigned(row)) + Le16(unsigned(column)) + Le16(0x0F) + bits);
}

QByteArray BiffEof()
{
    return BiffRecord(0x000A, QByteArray());
}

QByteArray XlsWorkbookStream(const QByteArray &globals,
                             const std::vector<std::pair<QString, QByteArray>> &sheets)
{
    QByteArray head = BiffBof(0x0005) + globals;
    std::vector<int> positions;
    for (const auto &sheet : sheets) {
        // The +4 skips the record header and points at that placeholder. With no globals the first
        // bound-sheet record starts at 20, after the 20-byte BOF record, so its offset goes at 24.
        positions.push_back(head.size() + 4);
        head += BiffBoundSheet(sheet.first);
    }
    head += BiffEof();
    QByteArray stream = head;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        // The offset is the stream length just before the sheet's own BOF is appended, which is
        // exactly where that sheet begins.
        Put32(stream, positions[i], std::uint32_t(stream.size()));
        stream += BiffBof(0x0010) + sheets[i].second + BiffEof();
    }
    return stream;
}

bool WriteXls(const QString &path, const QByteArray &workbookStream)
{
    constexpr int kSector = 512;
    QByteArray stream = workbookStream;
    if (stream.size() < 4096)
        stream.append(QByteArray(4096 - stream.size(), '\0')); // regular sectors only
    // Rounding up: a 4096-byte stream takes 8 sectors, 4097 bytes take 9.
    const int streamSectors = (stream.size() + kSector - 1) / kSector;
    stream.append(QByteArray(streamSectors * kSector - stream.size(), '\0'));
    // Sectors: the allocation table, the directory, then the stream.
    int fatSectors = 1;
    // A table sector holds 128 entries and must cover its own sectors, the directory and the
    // stream; 8 stream sectors need 10 entries, so one table sector.
    while (fatSectors * (kSector / 4) < fatSectors + 1 + streamSectors)
        ++fatSectors;
    // The header has 109 slots for table sector numbers and no further table sectors are written,
    // so larger streams cannot be stored.
    if (fatSectors > 109)
        return false;
    QByteArray fat(fatSectors * kSector, '\xFF');
    for (int i = 0; i < fatSectors; ++i)
        Put32(fat, 4 * i, 0xFFFFFFFDu);
    Put32(fat, 4 * fatSectors, 0xFFFFFFFEu); // the directory
    const int first = fatSectors + 1;
    // The stream chain runs sector to sector and ends with the same end marker as the directory.
    for (int i = 0; i < streamSectors; ++i)
        Put32(fat, 4 * (first + i), i + 1 < streamSectors ? std::uint32_t(first + i + 1) : 0xFFFFFFFEu);

    QByteArray directory(kSector, '\0');
    auto entry = [&](int at, const char *name, int type, std::uint32_t start, std::uint32_t size,
                     std::uint32_t child) {
        const int chars = int(std::strlen(name));
        for (int i = 0; i < chars; ++i)
            Put16(directory, at + 2 * i, unsigned(name[i]));
        // The name length is in bytes including the terminator: "Workbook" gives 18.
        Put16(directory, at + 0x40, unsigned((chars + 1) * 2));
        directory[at + 0x42] = char(type);
        directory[at + 0x43] = 1;
        Put32(directory, at + 0x44, 0xFFFFFFFFu);
        Put32(directory, at + 0x48, 0xFFFFFFFFu);
        Put32(directory, at + 0x4C, child);
        Put32(directory, at + 0x74, start);
        Put32(directory, at + 0x78, size);
    };
    // The root's child 1 is the entry written 128 bytes further on, the only other entry.
    entry(0, "Root Entry", 5, 0xFFFFFFFEu, 0, 1);
    entry(128, "Workbook", 2, std::uint32_t(first), std::uint32_t(stream.size()), 0xFFFFFFFFu);

    QByteArray header(kSector, '\0');
    const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    std::memcpy(header.data(), signature, 8);
    Put16(header, 0x18, 0x3E);
    Put16(header, 0x1A, 3);
    Put16(header, 0x1C, 0xFFFE);
    Put16(header, 0x1E, 9);
    Put16(header, 0x20, 6);
    Put32(header, 0x2C, std::uint32_t(fatSectors));
    Put32(header, 0x30, std::uint32_t(fatSectors)); // the directory's sector
    // This value equals the padding threshold above, so the workbook stream is never smaller than
    // it.
    Put32(header, 0x38, 4096);
    Put32(header, 0x3C, 0xFFFFFFFEu);
    Put32(header, 0x44, 0xFFFFFFFEu);
    for (int i = 0; i < 109; ++i)
        Put32(header, 0x4C + 4 * i, i < fatSectors ? std::uint32_t(i) : 0xFFFFFFFFu);

    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The header occupies the first 512 bytes, so sector n starts at 512 × (n + 1); this order
    // puts the table at sector 0, the directory at sector fatSectors and the stream right after.
    const QByteArray all = header + fat + directory + stream;
    return out.write(all) == all.size();
}

} // namespace testsupport
