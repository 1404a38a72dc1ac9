// Hostile workbooks: cell order, string tables, ministreams, nesting, long texts, memory.
#include "spreadsheet/CompoundFile.h"
#include "spreadsheet/Workbook.h"

#include "WorkbookFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <string>

using namespace spreadsheet;
using namespace testsupport;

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

ReadErrorKind FailureOf(const QString &path, const StopRequested &stop = StopRequested())
{
    try {
        ReadWorkbookFile(path, FormatHint::ByContent, ReadLimits(), stop);
    } catch (const WorkbookError &e) {
        return e.Kind();
    }
    ADD_FAILURE() << "no error for " << path.toStdString();
    return ReadErrorKind::ReadError;
}

// An SST record with the given counts and texts.
QByteArray BiffSst(std::uint32_t total, std::uint32_t unique, const QStringList &texts)
{
    QByteArray data(8, '\0');
    Put32(data, 0, total);
    Put32(data, 4, unique);
    for (const QString &text : texts) {
        QByteArray s(3, '\0');
        Put16(s, 0, std::uint16_t(text.size()));
        s[2] = 1;
        for (QChar c : text) {
            QByteArray u(2, '\0');
            Put16(u, 0, c.unicode());
            s += u;
        }
        data += s;
    }
    return BiffRecord(0x00FC, data);
}

QByteArray BiffLabelSst(int row, int column, std::uint32_t index)
{
    QByteArray data(10, '\0');
    Put16(data, 0, std::uint16_t(row));
    Put16(data, 2, std::uint16_t(column));
    Put32(data, 6, index);
    return BiffRecord(0x00FD, data);
}

[[maybe_unused]] QByteArray BiffDimension(std::uint32_t rows, std::uint16_t columns)
{
    QByteArray data(14, '\0');
    Put32(data, 4, rows);
    Put16(data, 10, columns);
    return BiffRecord(0x0200, data);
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
    ASSERT_TRUE(WriteXlsx(path, {{"s", data}}));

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
    ASSERT_TRUE(WriteXlsx(path, {{"s", R"(<row r="1"><c r="A1" t="s"><v>1999</v></c></row>)"}}, items));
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

// Shared strings are kept only when a cell shows them: a table of 200,000 texts (21 MB unpacked)
// of which two are used costs two texts. The same table whose entry claims 1,000 bytes is refused
// as soon as it unpacks to more than it claims.
TEST(HostileWorkbook, SharedStringsCostWhatTheCellsUse)
{
    Workbook book = ReadWorkbookFile(QStringLiteral(KS_FIXTURES_DIR "/unusedstrings.xlsx"));
    const Sheet &sheet = book.SheetAt(0);
    EXPECT_EQ(sheet.At(0, 0).text, QString(30, QChar(u'名')));
    EXPECT_EQ(sheet.At(1, 0).text, QStringLiteral("末199999"));
    EXPECT_EQ(book.Texts().size(), 2u);

    int asked = 0;
    EXPECT_EQ(FailureOf(QStringLiteral(KS_FIXTURES_DIR "/understated.xlsx"), [&] { return ++asked < 0; }),
              ReadErrorKind::ReadError);
    EXPECT_LE(asked, 20); // a few pieces of 64 KB, not the 330 of the whole entry

    // Texts the cells do use count against the limit of text memory, inline ones too.
    ReadLimits texts;
    texts.maxTextBytes = 4000;
    try {
        ReadWorkbookFile(QStringLiteral(KS_FIXTURES_DIR "/unusedstrings.xlsx"), FormatHint::ByContent, texts);
    } catch (const WorkbookError &e) {
        ADD_FAILURE() << e.what(); // two texts fit
    }
    texts.maxTextBytes = 150;
    try {
        ReadWorkbookFile(QStringLiteral(KS_FIXTURES_DIR "/unusedstrings.xlsx"), FormatHint::ByContent, texts);
        ADD_FAILURE() << "the text limit did not hold";
    } catch (const WorkbookError &e) {
        EXPECT_EQ(e.Kind(), ReadErrorKind::TooLarge);
    }
}

namespace {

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


// A text cell that points past the string table is damaged; a table that declares millions of
// strings and holds two costs no more than two.
TEST(HostileWorkbook, XlsStringTableAsItIsNotAsItClaims)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString good = dir.filePath(QStringLiteral("claims.xls"));
    ASSERT_TRUE(WriteXls(good, XlsWorkbookStream(BiffSst(0x7FFFFFFF, 0x7FFFFFFF, {"甲", "乙"}),
                                                 {{"s", BiffLabelSst(0, 0, 1) + BiffLabelSst(1, 0, 0)}})));
    const Workbook book = ReadWorkbookFile(good);
    ASSERT_EQ(book.SheetCount(), 1);
    EXPECT_EQ(book.SheetAt(0).At(0, 0).text, QStringLiteral("乙"));
    EXPECT_EQ(book.SheetAt(0).At(1, 0).text, QStringLiteral("甲"));

    const QString bad = dir.filePath(QStringLiteral("beyond.xls"));
    ASSERT_TRUE(WriteXls(bad, XlsWorkbookStream(BiffSst(2, 2, {"甲", "乙"}), {{"s", BiffLabelSst(0, 0, 2)}})));
    EXPECT_EQ(FailureOf(bad), ReadErrorKind::ReadError);
}

// Elements nested deeper than any workbook nests make the file damaged at the first one too
// deep, not after the parser has taken memory for all of them.
TEST(HostileWorkbook, NestingBeyondAnyWorkbookIsDamaged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string open;
    std::string close;
    for (int i = 0; i < 100; ++i) {
        open += "<x>";
        close += "</x>";
    }
    const QString deep = dir.filePath(QStringLiteral("deep.xlsx"));
    ASSERT_TRUE(WriteXlsx(deep, {{"s", "<row r=\"1\">" + open + close + "</row>"}}));
    EXPECT_EQ(FailureOf(deep), ReadErrorKind::ReadError);

    // What real parts nest (a rich inline text in a cell) stays well inside the limit.
    const QString rich = dir.filePath(QStringLiteral("rich.xlsx"));
    ASSERT_TRUE(WriteXlsx(rich, {{"s", R"(<row r="1"><c r="A1" t="inlineStr"><is><r><rPr><b/></rPr><t>富</t></r></is></c></row>)"}}));
    EXPECT_EQ(ReadWorkbookFile(rich).SheetAt(0).At(0, 0).text, QStringLiteral("富"));
}

// A text longer than any cell holds, and a tag the parser would have to keep whole for
// megabytes, are refused as soon as they pass what a workbook can hold.
TEST(HostileWorkbook, TextsAndTagsLongerThanAnyWorkbookHoldsAreRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString text = dir.filePath(QStringLiteral("text.xlsx"));
    ASSERT_TRUE(WriteXlsx(text, {{"s", InlineCell("A1", std::string(1 << 20, 'a'))}}));
    EXPECT_EQ(FailureOf(text), ReadErrorKind::TooLarge);
    const QString tag = dir.filePath(QStringLiteral("tag.xlsx"));
    ASSERT_TRUE(WriteXlsx(tag, {{"s", "<row r=\"1\" x=\"" + std::string(8 << 20, 'a') + "\"/>"}}));
    EXPECT_EQ(FailureOf(tag), ReadErrorKind::ReadError);

    // The longest text a cell holds is read, in characters of three bytes each.
    std::string chinese;
    for (int i = 0; i < 32767; ++i)
        chinese += "长";
    const QString longest = dir.filePath(QStringLiteral("longest.xlsx"));
    ASSERT_TRUE(WriteXlsx(longest, {{"s", InlineCell("A1", chinese)}}));
    EXPECT_EQ(ReadWorkbookFile(longest).SheetAt(0).At(0, 0).text, QString(32767, QChar(u'长')));
}

// Markup far beyond what a file of its size holds is refused as a zip bomb once its reading has
// taken more than a workbook of that size takes; the same markup stored uncompressed, in a file
// of its own size, is read.
TEST(HostileWorkbook, MarkupFarBeyondTheFileSizeIsRefusedAsAZipBomb)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string data = R"(<row r="1"><c r="A1"><v>7</v></c></row>)";
    data.reserve(data.size() + (48u << 20));
    for (int i = 0; i < (12 << 20); ++i)
        data += "<x/>";
    const QString packed = dir.filePath(QStringLiteral("packed.xlsx"));
    const QString stored = dir.filePath(QStringLiteral("stored.xlsx"));
    ASSERT_TRUE(WriteXlsx(packed, {{"s", data}}));
    ASSERT_TRUE(WriteXlsx(stored, {{"s", data}}, std::string(), true));
    ASSERT_LT(QFileInfo(packed).size(), 1 << 20);

    int asked = 0;
    try {
        ReadWorkbookFile(packed, FormatHint::ByContent, ReadLimits(), [&] { return ++asked < 0; });
        ADD_FAILURE() << "the bomb was read";
    } catch (const WorkbookError &e) {
        EXPECT_EQ(e.Kind(), ReadErrorKind::TooLarge);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("压缩炸弹"))) << e.what();
    }
    EXPECT_LT(asked, 700); // refused before the end of its 48 MB, read in pieces of 64 KB
    EXPECT_EQ(ReadWorkbookFile(stored).SheetAt(0).At(0, 0).number, 7);
}

namespace {

// A package of the given parts besides a workbook of one sheet (A1 = 1).
bool WritePackage(const QString &path, std::map<std::string, std::string> parts)
{
    const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string packageRel = "http://schemas.openxmlformats.org/package/2006/relationships";
    parts.try_emplace("_rels/.rels", "<Relationships xmlns=\"" + packageRel + "\"><Relationship Id=\"rId1\" Type=\""
                                         + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    parts.try_emplace("xl/workbook.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel
                                             + "\"><sheets><sheet name=\"s\" r:id=\"rId1\"/></sheets></workbook>");
    parts.try_emplace("xl/_rels/workbook.xml.rels",
                      "<Relationships xmlns=\"" + packageRel + "\"><Relationship Id=\"rId1\" Type=\"" + rel
                          + "/worksheet\" Target=\"sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel
                          + "/styles\" Target=\"styles.xml\"/></Relationships>");
    parts.try_emplace("xl/sheet1.xml", "<worksheet xmlns=\"" + main
                                           + "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>");
    return testsupport::WriteZipParts(path, parts);
}

std::string Repeat(const std::string &item, int times)
{
    std::string out;
    out.reserve(item.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i)
        out += item;
    return out;
}

} // namespace

// Lists that a workbook keeps while its parts are read (relationships, sheets, number formats,
// cell formats) are refused at the first item beyond what any workbook holds, not after they have
// taken the memory and time of millions of items.
TEST(HostileWorkbook, ListsLongerThanAnyWorkbookHoldsAreRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string main = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string packageRel = "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"";
    std::string relationships;
    for (int i = 0; i < 65537; ++i)
        relationships += "<Relationship Id=\"x" + std::to_string(i) + "\" Type=\"t\" Target=\"x\"/>";
    std::string sheets;
    for (int i = 0; i < 1025; ++i)
        sheets += "<sheet name=\"s" + std::to_string(i) + "\" r:id=\"rId1\"/>";
    std::string numberFormats;
    for (int i = 0; i < 65537; ++i)
        numberFormats += "<numFmt numFmtId=\"" + std::to_string(164 + i) + "\" formatCode=\"0.0\"/>";
    const struct {
        const char *name;
        std::map<std::string, std::string> parts;
    } cases[] = {
        {"relationships",
         {{"xl/_rels/workbook.xml.rels", "<Relationships " + packageRel + "><Relationship Id=\"rId1\" Type=\"" + rel
                                              + "/worksheet\" Target=\"sheet1.xml\"/>" + relationships + "</Relationships>"}}},
        {"sheets",
         {{"xl/workbook.xml", "<workbook " + main + " xmlns:r=\"" + rel + "\"><sheets>" + sheets + "</sheets></workbook>"}}},
        {"number formats", {{"xl/styles.xml", "<styleSheet " + main + "><numFmts>" + numberFormats + "</numFmts></styleSheet>"}}},
        {"cell formats",
         {{"xl/styles.xml", "<styleSheet " + main + "><cellXfs>" + Repeat("<xf/>", (1 << 20) + 1) + "</cellXfs></styleSheet>"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("lists.xlsx"));
        ASSERT_TRUE(WritePackage(path, c.parts));
        EXPECT_EQ(FailureOf(path), ReadErrorKind::TooLarge);
    }

    // As many cell formats as a workbook may have are read.
    const QString most = dir.filePath(QStringLiteral("most.xlsx"));
    ASSERT_TRUE(WritePackage(most, {{"xl/styles.xml", "<styleSheet " + main + "><cellXfs>" + Repeat("<xf/>", 1 << 20)
                                                          + "</cellXfs></styleSheet>"}}));
    EXPECT_EQ(ReadWorkbookFile(most).SheetAt(0).At(0, 0).number, 1);
}

// A read stops when its caller asks, in the middle of the file, in both formats.
TEST(HostileWorkbook, ReadStopsWhenAsked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr int kRows = 20000;
    QByteArray cells;
    std::string data;
    for (int r = 0; r < kRows; ++r) {
        cells += BiffLabel(r, 0, QStringLiteral("学生%1").arg(r)) + BiffNumber(r, 1, r);
        data += "<row r=\"" + std::to_string(r + 1) + "\">" + InlineCell("A" + std::to_string(r + 1), "学生")
            + "<c r=\"B" + std::to_string(r + 1) + "\"><v>" + std::to_string(r) + "</v></c></row>";
    }
    const QString xls = dir.filePath(QStringLiteral("long.xls"));
    const QString xlsx = dir.filePath(QStringLiteral("long.xlsx"));
    ASSERT_TRUE(WriteXls(xls, XlsWorkbookStream(QByteArray(), {{"s", cells}})));
    ASSERT_TRUE(WriteXlsx(xlsx, {{"s", data}}));
    for (const QString &path : {xls, xlsx}) {
        SCOPED_TRACE(path.toStdString());
        int asked = 0;
        EXPECT_EQ(ReadWorkbookFile(path, FormatHint::ByContent, ReadLimits(), [&] { return ++asked < 0; })
                      .SheetAt(0).CellCount(), std::size_t(2 * kRows));
        ASSERT_GT(asked, 4); // asked all along the read
        const int whole = asked;
        asked = 0;
        EXPECT_EQ(FailureOf(path, [&] { return ++asked == 3; }), ReadErrorKind::Stopped);
        EXPECT_EQ(asked, 3) << "of " << whole;
    }
}

#if !defined(__SANITIZE_ADDRESS__)
namespace {

// Virtual memory of this process in bytes.
std::uint64_t VirtualSize()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toULongLong() * 1024;
    }
    return 0;
}

// Reads the file in a child process that may take at most `extra` bytes of memory beyond what it
// starts with. 0 when the read ended (read or refused), 3 when memory ran out.
int ReadUnderCeiling(const QString &path, std::uint64_t extra)
{
    const pid_t pid = fork();
    if (pid == 0) {
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = VirtualSize() + extra;
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(4);
        try {
            ReadWorkbookFile(path);
        } catch (const WorkbookError &) {
        } catch (const std::bad_alloc &) {
            _exit(3);
        }
        _exit(0);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

// Files that hold little but claim much, or nest without end, are read or refused within 300 MB.
TEST(HostileWorkbook, SmallFilesStayUnderTheMemoryCeiling)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<QString> files;

    // Four million nested elements in a few kilobytes (over 500 MB to a parser that follows
    // them all).
    std::string nested;
    nested.reserve(4000000 * 3);
    for (int i = 0; i < 4000000; ++i)
        nested += "<x>";
    files.push_back(dir.filePath(QStringLiteral("nested.xlsx")));
    ASSERT_TRUE(WriteXlsx(files.back(), {{"s", nested}}));
    nested = std::string();

    // More empty shared strings than a workbook may hold.
    std::string empty;
    empty.reserve(9000000 * 5);
    for (int i = 0; i < 9000000; ++i)
        empty += "<si/>";
    files.push_back(dir.filePath(QStringLiteral("empty.xlsx")));
    ASSERT_TRUE(WriteXlsx(files.back(), {{"s", R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)"}}, empty));
    empty = std::string();

    // Eight sheets of a million rows of one cell each, 530 KB packed: 8 million rows that each
    // held an array of their own took over 500 MB.
    {
        std::string rows;
        rows.reserve(1048576 * 26);
        for (int i = 0; i < 1048576; ++i)
            rows += "<row><c><v>1</v></c></row>";
        std::vector<XlsxSheet> sheets;
        for (int i = 0; i < 8; ++i)
            sheets.push_back({"s" + std::to_string(i), rows});
        files.push_back(dir.filePath(QStringLiteral("rows.xlsx")));
        ASSERT_TRUE(WriteXlsx(files.back(), sheets));
    }

    // The whole sheet claimed, one cell held.
    files.push_back(dir.filePath(QStringLiteral("claims.xlsx")));
    ASSERT_TRUE(WriteXlsx(files.back(),
                          {{"s", R"(</sheetData><dimension ref="A1:XFD1048576"/><sheetData><row r="1048576"><c r="XFD1048576"><v>1</v></c></row>)"}}));
    files.push_back(dir.filePath(QStringLiteral("claims.xls")));
    ASSERT_TRUE(WriteXls(files.back(), XlsWorkbookStream(BiffSst(0x7FFFFFFF, 0x7FFFFFFF, {"x"}),
                                                         {{"s", BiffDimension(65536, 256) + BiffLabelSst(65535, 255, 0)}})));
    // Twenty sheets that each claim the whole 65536 x 256 grid.
    files.push_back(QStringLiteral(KS_FIXTURES_DIR "/hugegrid.xls"));

    for (const QString &path : files)
        EXPECT_EQ(ReadUnderCeiling(path, 300ull << 20), 0) << path.toStdString();
}
#endif
