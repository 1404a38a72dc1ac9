#include "spreadsheet/CompoundFile.h"
#include "spreadsheet/Workbook.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

#include <cstring>
#include <map>
#include <string>

using namespace spreadsheet;

namespace {

// A zip package of the given parts, each stored deflated.
bool WriteZip(const QString &path, const std::map<std::string, std::string> &parts)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    for (const auto &[name, text] : parts) {
        zip_source_t *source = zip_source_buffer(zip, text.data(), text.size(), 0);
        if (!source || zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
    }
    return zip_close(zip) == 0;
}

// A one-sheet package whose sheet XML holds the given <sheetData> content, and a shared-string
// table with the given <sst> content when that is not empty.
bool WriteSheetPackage(const QString &path, const std::string &sheetData,
                       const std::string &sharedStrings = std::string())
{
    std::map<std::string, std::string> parts = {
        {"_rels/.rels",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
         R"(</Relationships>)"},
        {"xl/workbook.xml",
         R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
         R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
         R"(<sheets><sheet name="s" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
         + std::string(sharedStrings.empty() ? "" : R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)")
         + "</Relationships>"},
        {"xl/worksheets/sheet1.xml",
         R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
             + sheetData + "</sheetData></worksheet>"},
    };
    if (!sharedStrings.empty())
        parts["xl/sharedStrings.xml"] =
            R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" + sharedStrings
            + "</sst>";
    return WriteZip(path, parts);
}

std::string InlineCell(const std::string &address, const std::string &text)
{
    return "<c r=\"" + address + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

} // namespace

// Cells listed from the last row up, and from the last column back, are read as quickly as cells
// in order (each is not put in place on its own), and a cell given twice keeps the later value.
TEST(HostileWorkbook, CellsInReverseOrderAreReadInReasonableTime)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr int kRows = 300000;
    std::string data;
    data.reserve(kRows * 64);
    for (int r = kRows; r >= 1; --r)
        data += "<row r=\"" + std::to_string(r) + "\">"
            + InlineCell("A" + std::to_string(r), "r" + std::to_string(r)) + "</row>";
    data += "<row r=\"7\">";
    for (int c = 16383; c >= 1; --c)
        data += InlineCell(ColumnLetters(c).toStdString() + "7", "c");
    data += InlineCell("A7", "again") + "</row>";
    const QString path = dir.filePath(QStringLiteral("reversed.xlsx"));
    ASSERT_TRUE(WriteSheetPackage(path, data));

    const Workbook book = ReadWorkbookFile(path);
    ASSERT_EQ(book.SheetCount(), 1);
    const Sheet &sheet = book.SheetAt(0);
    EXPECT_EQ(sheet.CellCount(), std::size_t(kRows) + 16383);
    EXPECT_EQ(sheet.LastRow(), kRows - 1);
    EXPECT_EQ(sheet.LastColumn(), 16383);
    EXPECT_EQ(sheet.At(0, 0).text, QStringLiteral("r1"));
    EXPECT_EQ(sheet.At(kRows - 1, 0).text, QStringLiteral("r%1").arg(kRows));
    EXPECT_EQ(sheet.At(6, 0).text, QStringLiteral("again"));
    EXPECT_EQ(sheet.At(6, 16383).text, QStringLiteral("c"));

    ReadLimits cells;
    cells.maxCells = 1000;
    try {
        ReadWorkbookFile(path, FormatHint::ByContent, cells);
        ADD_FAILURE() << "the cell limit did not hold";
    } catch (const WorkbookError &e) {
        EXPECT_EQ(e.Kind(), ReadErrorKind::TooLarge);
    }
}

// A shared-string table of more items than the workbook may hold cells is refused before it
// takes the memory: empty items pack into almost nothing.
TEST(HostileWorkbook, SharedStringsCountAgainstTheCellLimit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string items;
    for (int i = 0; i < 2000; ++i)
        items += "<si/>";
    const QString path = dir.filePath(QStringLiteral("strings.xlsx"));
    ASSERT_TRUE(WriteSheetPackage(path, R"(<row r="1"><c r="A1" t="s"><v>1999</v></c></row>)", items));
    EXPECT_EQ(ReadWorkbookFile(path).SheetAt(0).CellCount(), 1u);

    ReadLimits cells;
    cells.maxCells = 1000;
    try {
        ReadWorkbookFile(path, FormatHint::ByContent, cells);
        ADD_FAILURE() << "the shared strings passed the cell limit";
    } catch (const WorkbookError &e) {
        EXPECT_EQ(e.Kind(), ReadErrorKind::TooLarge);
    }
}

namespace {

void Put16(QByteArray &b, int at, std::uint16_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

void Put32(QByteArray &b, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

void PutEntry(QByteArray &b, int at, const char *name, int type, std::uint32_t start, std::uint32_t size)
{
    const int chars = int(std::strlen(name));
    for (int i = 0; i < chars; ++i)
        Put16(b, at + 2 * i, std::uint16_t(name[i]));
    Put16(b, at + 0x40, std::uint16_t((chars + 1) * 2));
    b[at + 0x42] = char(type);
    Put32(b, at + 0x44, 0xFFFFFFFFu);
    Put32(b, at + 0x48, 0xFFFFFFFFu);
    Put32(b, at + 0x4C, 0xFFFFFFFFu);
    Put32(b, at + 0x74, start);
    Put32(b, at + 0x78, size);
}

} // namespace

// A compound document whose small stream claims more bytes than the mini stream holds, by running
// its mini-sector chain round one sector, is damaged: it is not read as that sector over and over.
TEST(HostileWorkbook, SmallStreamLongerThanTheMiniStreamIsDamaged)
{
    QByteArray file(512 * 5, '\0');
    const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    std::memcpy(file.data(), signature, 8);
    Put16(file, 0x18, 0x3E);
    Put16(file, 0x1A, 3);
    Put16(file, 0x1C, 0xFFFE);
    Put16(file, 0x1E, 9);
    Put16(file, 0x20, 6);
    Put32(file, 0x2C, 1);      // one allocation-table sector
    Put32(file, 0x30, 1);      // directory in sector 1
    Put32(file, 0x38, 4096);   // streams below 4096 bytes live in the mini stream
    Put32(file, 0x3C, 2);      // mini allocation table in sector 2
    Put32(file, 0x40, 1);
    Put32(file, 0x44, 0xFFFFFFFEu);
    for (int i = 0; i < 109; ++i)
        Put32(file, 0x4C + 4 * i, i == 0 ? 0 : 0xFFFFFFFFu);
    const int fat = 512, directory = 1024, miniFat = 1536, miniStream = 2048;
    for (int i = 0; i < 128; ++i)
        Put32(file, fat + 4 * i, i == 0 ? 0xFFFFFFFDu : i <= 3 ? 0xFFFFFFFEu : 0xFFFFFFFFu);
    PutEntry(file, directory, "Root Entry", 5, 3, 64);
    PutEntry(file, directory + 128, "Workbook", 2, 0, 4000);
    for (int i = 0; i < 128; ++i)
        Put32(file, miniFat + 4 * i, 0); // every mini sector leads back to sector 0
    std::memset(file.data() + miniStream, 'x', 64);

    const detail::CompoundFile compound(file);
    ASSERT_TRUE(compound.HasStream(QStringLiteral("Workbook")));
    EXPECT_THROW(compound.ReadStream(QStringLiteral("Workbook")), WorkbookError);
}

// A shared-string table that claims millions of strings makes the decoder give up on the file;
// that is a damaged workbook, not a password-protected one.
TEST(HostileWorkbook, XlsTheDecoderRefusesIsDamagedNotEncrypted)
{
    QFile in(QStringLiteral(KS_FIXTURES_DIR "/roster.xls"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    // The SST record: type 0x00FC, its length, then the total and unique string counts.
    int sst = -1;
    for (int i = bytes.indexOf(QByteArray("\xFC\x00", 2)); i >= 0;
         i = bytes.indexOf(QByteArray("\xFC\x00", 2), i + 1)) {
        if (detail::U16(bytes.constData() + i + 2) < 8224 && detail::U32(bytes.constData() + i + 4) == 155
            && detail::U32(bytes.constData() + i + 8) == 80) {
            sst = i;
            break;
        }
    }
    ASSERT_GE(sst, 0);
    Put32(bytes, sst + 4, 0x01000000);
    Put32(bytes, sst + 8, 0x01000000);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile out(dir.filePath(QStringLiteral("sst.xls")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    try {
        ReadWorkbookFile(out.fileName());
        ADD_FAILURE() << "the damaged workbook was read";
    } catch (const WorkbookError &e) {
        EXPECT_EQ(e.Kind(), ReadErrorKind::ReadError) << e.what();
    }
}
