// The workbook model and both file readers: addresses, cell kinds, formulas, formats, bad files.
#include "spreadsheet/Automation.h"
#include "spreadsheet/Reader.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/XlsxReader.h"

#include "TestSupport.h"
#include "WorkbookFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>
#include <set>

using namespace spreadsheet;
using testsupport::Fixture;

namespace {

// Reads the file expecting it to fail and returns the WorkbookError's kind; every such error must
// also carry a non-empty message. By default the format is judged by content and the default
// limits apply. A file that reads without error adds a test failure, and ReadError is then
// returned.
ReadErrorKind KindOfFailure(const QString &path, FormatHint hint = FormatHint::ByContent,
                            const ReadLimits &limits = ReadLimits())
{
    try {
        ReadWorkbookFile(path, hint, limits);
    } catch (const WorkbookError &e) {
        EXPECT_FALSE(e.Message().isEmpty());
        return e.Kind();
    }
    ADD_FAILURE() << "no error for " << path.toStdString();
    return ReadErrorKind::ReadError;
}

} // namespace

// Column indexes are 0-based: 0 is A, 25 is Z, 26 is AA, 701 is ZZ and 702 is AAA. The last valid
// column is XFD, index 16383. Lower-case letters are accepted, while XFE, four letters, an empty
// text, digits, signs and non-Latin letters all give -1.
TEST(WorkbookAddress, ColumnLettersAndIndexes)
{
    const std::pair<int, const char *> cases[] = {
        {0, "A"}, {1, "B"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {71, "BT"},
        {255, "IV"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
    for (const auto &[index, letters] : cases) {
        EXPECT_EQ(ColumnLetters(index), QLatin1String(letters)) << index;
        EXPECT_EQ(ColumnIndex(QLatin1String(letters)), index) << letters;
    }
    EXPECT_EQ(ColumnIndex(QStringLiteral("bt")), 71);
    // A negative index has no letters and gives an empty string.
    EXPECT_EQ(ColumnLetters(-1), QString());
    for (const char *bad : {"", "XFE", "AAAA", "A1", "-", "Ä"})
        EXPECT_EQ(ColumnIndex(QString::fromUtf8(bad)), -1) << bad;
}

// CellAddress takes the row and then the column, both 0-based, and prints the row 1-based: (2999,
// 71) gives BT3000. ParseCellAddress accepts $ signs and lower case and returns row and column
// through the pointers, so "XFD1048576" gives row 1048575 and column 16383.
TEST(WorkbookAddress, CellAddresses)
{
    EXPECT_EQ(CellAddress(0, 0), QStringLiteral("A1"));
    EXPECT_EQ(CellAddress(2999, 71), QStringLiteral("BT3000"));
    const std::tuple<const char *, int, int> good[] = {
        {"A1", 0, 0}, {"$B$3", 2, 1}, {"bt12", 11, 71}, {"XFD1048576", 1048575, 16383}};
    for (const auto &[text, row, column] : good) {
        int r = -1;
        int c = -1;
        ASSERT_TRUE(ParseCellAddress(QLatin1String(text), &r, &c)) << text;
        EXPECT_EQ(r, row) << text;
        EXPECT_EQ(c, column) << text;
    }
    // These are refused: a lone column or row, row 0, a row with a leading zero, a column past
    // XFD, a row past 1048576, digits before letters, a range, and a sign.
    for (const char *bad : {"", "A", "1", "A0", "A01", "XFE1", "A1048577", "1A", "A1:B2", "A-1"}) {
        int r = 0;
        int c = 0;
        EXPECT_FALSE(ParseCellAddress(QLatin1String(bad), &r, &c)) << bad;
    }
}

// A sheet stores only the cells that are set, and an empty sheet reports -1 for its last row and
// column. At on an unset address gives an Empty cell, while Find reports whether a cell is stored.
// The extent follows the farthest cell, here the grid's last corner.
TEST(WorkbookSheet, SparseCellsInAnyOrder)
{
    Sheet sheet(QStringLiteral("s"));
    EXPECT_EQ(sheet.LastRow(), -1);
    EXPECT_EQ(sheet.LastColumn(), -1);
    auto text = [](const char *t) {
        Cell cell;
        cell.kind = CellKind::Text;
        cell.text = QString::fromUtf8(t);
        return cell;
    };
    sheet.Set(5, 3, text("d6"));
    sheet.Set(1048575, 16383, text("corner"));
    sheet.Set(5, 1, text("b6"));
    sheet.Set(0, 0, text("a1"));
    // This address is the same as the first Set: its text is replaced and the cell count stays at
    // 4.
    sheet.Set(5, 3, text("D6"));
    EXPECT_EQ(sheet.CellCount(), 4u);
    EXPECT_EQ(sheet.At(5, 3).text, QStringLiteral("D6"));
    EXPECT_EQ(sheet.At(5, 1).text, QStringLiteral("b6"));
    EXPECT_EQ(sheet.At(0, 0).text, QStringLiteral("a1"));
    EXPECT_EQ(sheet.At(1048575, 16383).text, QStringLiteral("corner"));
    EXPECT_FALSE(sheet.Find(5, 2));
    EXPECT_FALSE(sheet.Find(4, 3));
    EXPECT_EQ(sheet.At(7, 7).kind, CellKind::Empty);
    EXPECT_EQ(sheet.LastRow(), 1048575);
    EXPECT_EQ(sheet.LastColumn(), 16383);
    sheet.Set(-1, 0, text("ignored"));
    EXPECT_EQ(sheet.CellCount(), 4u);
}

// Cells appended out of order wait and are merged with the cells in place by Finish(): a cell
// given again replaces the one given before it, in place or waiting; a long sort stops when asked.
TEST(WorkbookSheet, AppendedCellsAreMergedInPlace)
{
    auto number = [](double v) {
        Cell cell;
        cell.kind = CellKind::Number;
        cell.number = v;
        return cell;
    };
    Sheet sheet(QStringLiteral("s"));
    sheet.Append(1, 0, number(10));
    sheet.Append(1, 2, number(12));
    sheet.Append(3, 1, number(31));
    sheet.Append(0, 5, number(5));  // out of order from here on
    sheet.Append(1, 2, number(-12)); // replaces a cell in place
    sheet.Append(1, 1, number(11));
    sheet.Append(2, 0, number(20));
    sheet.Append(2, 0, number(-20)); // replaces a waiting cell
    sheet.Append(3, 0, number(30));
    sheet.Finish();
    // Nine appends reach seven distinct addresses. (1,2) and (2,0) are each given twice, and the
    // later value is the one kept.
    EXPECT_EQ(sheet.CellCount(), 7u);
    const std::tuple<int, int, double> cells[] = {{0, 5, 5},   {1, 0, 10},  {1, 1, 11}, {1, 2, -12},
                                                  {2, 0, -20}, {3, 0, 30}, {3, 1, 31}};
    for (const auto &[row, column, value] : cells)
        EXPECT_EQ(sheet.At(row, column).number, value) << row << "," << column;
    EXPECT_FALSE(sheet.Find(0, 0));
    EXPECT_FALSE(sheet.Find(2, 1));

    // Two million rows are appended in descending order, so every append after the first is out of
    // order, and Finish is left with a long sort. The stop callback answers true on its second
    // call. Finish must then throw a Stopped error, and asked staying at 2 shows that it stops at
    // the first true answer.
    Sheet reversed(QStringLiteral("r"));
    for (int r = 2000000; r > 0; --r)
        reversed.Append(r, 0, number(r));
    int asked = 0;
    try {
        reversed.Finish([&] { return ++asked == 2; });
        ADD_FAILURE() << "the sort did not stop";
    } catch (const WorkbookError &e) {
        EXPECT_EQ(e.Kind(), ReadErrorKind::Stopped);
    }
    EXPECT_EQ(asked, 2);
}

// The same workbook saved by the two writers reads the same in both formats.
class BothFormats : public ::testing::TestWithParam<const char *> {};

// Compares the .xls and .xlsx copies cell by cell over the whole used rectangle of each sheet. The
// checks are the automation text, the reader's text, the formula flag and, apart from the
// empty-text case, the kind.
TEST_P(BothFormats, ReadTheSame)
{
    const QString stem = QString::fromLatin1(GetParam());
    const Workbook xls = ReadWorkbookFile(Fixture(stem + QStringLiteral(".xls")));
    const Workbook xlsx = ReadWorkbookFile(Fixture(stem + QStringLiteral(".xlsx")));
    // Format() reports which reader produced the workbook.
    EXPECT_EQ(xls.Format(), FileFormat::Xls);
    EXPECT_EQ(xlsx.Format(), FileFormat::Xlsx);
    ASSERT_EQ(xls.SheetCount(), xlsx.SheetCount());
    for (int s = 0; s < xls.SheetCount(); ++s) {
        const Sheet &a = xls.SheetAt(s);
        const Sheet &b = xlsx.SheetAt(s);
        EXPECT_EQ(a.Name(), b.Name());
        EXPECT_EQ(a.LastRow(), b.LastRow()) << a.Name().toStdString();
        EXPECT_EQ(a.LastColumn(), b.LastColumn()) << a.Name().toStdString();
        for (int r = 0; r <= a.LastRow(); ++r) {
            for (int c = 0; c <= a.LastColumn(); ++c) {
                const Cell &x = a.At(r, c);
                const Cell &y = b.At(r, c);
                const std::string where = stem.toStdString() + " " + CellAddress(r, c).toStdString();
                EXPECT_EQ(AutomationCellText(x), AutomationCellText(y)) << where;
                EXPECT_EQ(WorkbookReader::StringCellText(a, c, r),
                          WorkbookReader::StringCellText(b, c, r)) << where;
                EXPECT_EQ(x.formula, y.formula) << where;
                // An empty text is a cell in one format and none in the other.
                if (!(x.kind == CellKind::Empty && y.text.isEmpty())
                    && !(y.kind == CellKind::Empty && x.text.isEmpty())) {
                    EXPECT_EQ(x.kind, y.kind) << where;
                }
            }
        }
    }
}

// Each stem is read from both its .xls and its .xlsx fixture.
INSTANTIATE_TEST_SUITE_P(Fixtures, BothFormats,
                         ::testing::Values("roster", "columns72", "columnI", "kinds", "single", "formulas"));

// Kinds of cells, one row each in column B of the kinds fixture.
class CellKinds : public ::testing::TestWithParam<const char *> {};

// The kinds fixture holds one kind per row in column B (index 1), plus a far cell at (40, 30) that
// sets the extent. A date keeps its serial day in number and its formatted form in text: 40304 is
// 2010-05-06, and the fraction 0.2973263889 of a day is 25689 seconds, or 07:08:09. Booleans carry
// TRUE or FALSE with 1 or 0, and errors carry their code as text.
TEST_P(CellKinds, EachKindAsStored)
{
    const Workbook book = ReadWorkbookFile(Fixture(QString::fromLatin1(GetParam())));
    ASSERT_EQ(book.SheetCount(), 1);
    const Sheet &sheet = book.SheetAt(0);
    EXPECT_EQ(sheet.Name(), QStringLiteral("kinds"));
    EXPECT_EQ(sheet.LastRow(), 40);
    EXPECT_EQ(sheet.LastColumn(), 30);
    EXPECT_EQ(sheet.At(40, 30).text, QStringLiteral("far"));

    struct Expect {
        int row;
        CellKind kind;
        bool formula;
        const char *text;
        double number;
    };
    const Expect expected[] = {
        {0, CellKind::Text, false, "文本", 0},
        {1, CellKind::Text, false, "  前后空格  ", 0},
        {2, CellKind::Text, false, "\u3000", 0},
        {3, CellKind::Number, false, "", 42},
        {4, CellKind::Number, false, "", 2.5},
        {5, CellKind::Number, false, "", 110101200501011234.0},
        {6, CellKind::Number, false, "", -0.1},
        {7, CellKind::Date, false, "2010-05-06", 40304},
        {8, CellKind::Date, false, "2010-05-06 07:08:09", 40304.2973263889},
        {9, CellKind::Date, false, "07:08:09", 0.2973263889},
        {10, CellKind::Boolean, false, "TRUE", 1},
        {11, CellKind::Boolean, false, "FALSE", 0},
        {12, CellKind::Error, false, "#N/A", 0},
        {13, CellKind::Error, false, "#DIV/0!", 0},
        {14, CellKind::Empty, true, "", 0}, // these writers store an empty result
        {15, CellKind::Empty, true, "", 0},
        {16, CellKind::Empty, false, "", 0},
    };
    for (const Expect &e : expected) {
        const Cell &cell = sheet.At(e.row, 1);
        EXPECT_EQ(cell.kind, e.kind) << "row " << e.row;
        EXPECT_EQ(cell.formula, e.formula) << "row " << e.row;
        EXPECT_EQ(cell.text, QString::fromUtf8(e.text)) << "row " << e.row;
        // The tolerance is relative: 1e-6 times the magnitude, with a floor of 1e-6 for values
        // below 1. This lets the 18-digit number in row 5, which a double cannot hold exactly,
        // compare equal.
        EXPECT_NEAR(cell.number, e.number, 1e-6 * std::max(1.0, std::abs(e.number)))
            << "row " << e.row;
    }
    // Row 17 holds 300 copies of one character, read back in full.
    EXPECT_EQ(sheet.At(17, 1).text, QString(300, QChar(0x957F)));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CellKinds, ::testing::Values("kinds.xls", "kinds.xlsx"));

// Formula cells give the result the file stores with them: a number (a date where the cell's
// format shows one), a text (in .xls from the record after the formula, a long one running on
// into the next record), a truth value, an error, an empty text. For the sheet printer's reader
// they stay no text.
class FormulaResults : public ::testing::TestWithParam<const char *> {};

// The third sheet holds eight formula cells in column B. The long text in row 3 is 4,110 wide
// characters followed by 500 narrow ones. AutomationCellText writes booleans as True and False,
// where the cell's own text in the kinds test is TRUE and FALSE, and it gives nothing for an
// error. The kind of row 7, the empty-text result, is not compared.
TEST_P(FormulaResults, StoredResultsAreRead)
{
    const Workbook book = ReadWorkbookFile(Fixture(QString::fromLatin1(GetParam())));
    ASSERT_EQ(book.SheetCount(), 3);
    const Sheet &sheet = book.SheetAt(2);
    const struct {
        CellKind kind;
        QString automation;
    } expected[] = {
        {CellKind::Number, "3"},
        {CellKind::Date, "2010-05-06"},
        {CellKind::Text, "文本"},
        {CellKind::Text, QString(4110, QChar(u'长')) + QString(500, QLatin1Char('x'))},
        {CellKind::Boolean, "True"},
        {CellKind::Boolean, "False"},
        {CellKind::Error, ""},
        {CellKind::Empty, ""}, // an empty text: no value either way
    };
    for (int r = 0; r < 8; ++r) {
        const Cell cell = sheet.At(r, 1);
        EXPECT_TRUE(cell.formula) << r;
        if (r < 7) {
            EXPECT_EQ(cell.kind, expected[r].kind) << r;
        }
        EXPECT_EQ(AutomationCellText(cell), expected[r].automation) << r;
        EXPECT_EQ(WorkbookReader::StringCellText(sheet, 1, r), QString()) << r;
    }
    // The error result keeps its code in text even though its automation text is empty.
    EXPECT_EQ(sheet.At(6, 1).text, QStringLiteral("#DIV/0!"));

    // Names and school codes that are formulas.
    const Sheet &roster = book.SheetAt(1);
    // On the roster sheet, formula cells for codes and names give their stored results through
    // AutomationCellText.
    EXPECT_EQ(AutomationCellText(roster.At(1, 0)), QStringLiteral("3100001"));
    EXPECT_EQ(AutomationCellText(roster.At(1, 1)), QStringLiteral("张三"));
    EXPECT_EQ(AutomationCellText(roster.At(2, 0)), QStringLiteral("3100002"));
    EXPECT_EQ(AutomationCellText(roster.At(3, 1)), QStringLiteral("WANG"));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FormulaResults, ::testing::Values("formulas.xls", "formulas.xlsx"));

namespace {

// Each value is converted to char, which keeps only its low eight bits.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// Each UTF-16 code unit is written low byte first, with no length prefix and no terminator, so two
// characters make four bytes.
QByteArray Utf16(const QString &text)
{
    QByteArray b;
    for (QChar c : text)
        b += Bytes({c.unicode() & 0xFF, c.unicode() >> 8});
    return b;
}

// Builds one sheet record through testsupport::BiffRecord that refers a cell to an entry of the
// shared string table. Row and index each take a single byte through Bytes, so both must stay
// below 256. The test below reads the cells it makes back in column 0.
QByteArray LabelSst(int row, int index)
{
    return testsupport::BiffRecord(0x00FD, Bytes({row, 0, 0, 0, 0x0F, 0, index, 0, 0, 0}));
}

} // namespace

// The string table runs on into CONTINUE records: characters go on after a new flags byte (and
// may change width there), run and extension data go on as they are.
TEST(WorkbookXls, SharedStringsRunOnIntoContinueRecords)
{
    using testsupport::BiffRecord;
    // The table holds three strings spread over one table record and four continuations. Where a
    // continuation resumes characters it opens with a new flags byte; where it resumes run or
    // extension data it does not, and the reader has to tell the two apart. The expected texts
    // show that formatting runs and extension bytes are dropped, while the characters are joined
    // across records.
    const QByteArray sst =
        BiffRecord(0x00FC, Bytes({3, 0, 0, 0, 3, 0, 0, 0}) + Bytes({4, 0, 1}) + Utf16("甲乙"))
        + BiffRecord(0x003C, Bytes({1}) + Utf16("丙丁")                  // wide, as before
                                 + Bytes({6, 0, 0x08, 1, 0}) + "abc")    // one run, narrow
        + BiffRecord(0x003C, Bytes({0}) + "def" + Bytes({0, 0}))         // half the run
        + BiffRecord(0x003C, Bytes({0, 0}) + Bytes({2, 0, 0x05, 3, 0, 0, 0}) + Utf16("末") )
        + BiffRecord(0x003C, Bytes({0}) + "z" + Bytes({9, 9, 9}));       // narrow now; extension
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("continued.xls"));
    // XlsWorkbookStream wraps the table and one sheet named s. Its three cells refer to strings 0,
    // 1 and 2 in rows 0, 1 and 2.
    ASSERT_TRUE(testsupport::WriteXls(
        path, testsupport::XlsWorkbookStream(sst, {{"s", LabelSst(0, 0) + LabelSst(1, 1) + LabelSst(2, 2)}})));
    const Workbook book = ReadWorkbookFile(path);
    const Sheet &sheet = book.SheetAt(0);
    EXPECT_EQ(sheet.At(0, 0).text, QStringLiteral("甲乙丙丁"));
    EXPECT_EQ(sheet.At(1, 0).text, QStringLiteral("abcdef"));
    EXPECT_EQ(sheet.At(2, 0).text, QStringLiteral("末z"));
}

// Excel 95 workbooks keep their texts in the workbook's code page.
TEST(WorkbookXls, Biff5TextsInTheWorkbooksCodePage)
{
    using testsupport::BiffRecord;
    // The stream is built by hand: a workbook header, a code-page record, one sheet entry, an end
    // record, and then the sheet itself with a single text cell, read back at row 1, column 2.
    const QByteArray name = QByteArray("\xB5\xDA\xD2\xBB"); // 第一 in code page 936
    const QByteArray text = QByteArray("\xD5\xC5\xC8\xFD"); // 张三
    QByteArray stream = BiffRecord(0x0809, Bytes({0, 5, 5, 0, 0, 0, 0, 0}))
        + BiffRecord(0x0042, Bytes({0xA8, 0x03})); // code page 936
    // The sheet entry must hold the stream offset of its sheet, which is known only after the
    // entry and the end record are appended. Its first data bytes, past the record's 4-byte
    // header, are therefore written as zero and patched below.
    const int position = stream.size() + 4;
    stream += BiffRecord(0x0085, Bytes({0, 0, 0, 0, 0, 0, 4}) + name) + BiffRecord(0x000A, QByteArray());
    const int sheetStart = stream.size();
    // The offset is written little-endian into two bytes, which is enough for a stream this small.
    stream[position] = char(sheetStart & 0xFF);
    stream[position + 1] = char(sheetStart >> 8);
    stream += BiffRecord(0x0809, Bytes({0, 5, 0x10, 0, 0, 0, 0, 0}))
        + BiffRecord(0x0204, Bytes({1, 0, 2, 0, 0x0F, 0, 4, 0}) + text) + BiffRecord(0x000A, QByteArray());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("biff5.xls"));
    ASSERT_TRUE(testsupport::WriteXls(path, stream));
    const Workbook book = ReadWorkbookFile(path);
    ASSERT_EQ(book.SheetCount(), 1);
    EXPECT_EQ(book.SheetAt(0).Name(), QStringLiteral("第一"));
    EXPECT_EQ(book.SheetAt(0).At(1, 2).text, QStringLiteral("张三"));
}

// Without a usable CODEPAGE record an older workbook's texts are read in code page 936; one that
// names a code page no decoder knows says so, with the code page's number.
TEST(WorkbookXls, Biff5WithoutCodePageIsReadInCodePage936)
{
    // Both fixtures must decode to the same Chinese texts: one has no code-page record and falls
    // back to 936, the other names 936.
    for (const char *name : {"biff5_nocodepage.xls", "biff5_936.xls"}) {
        SCOPED_TRACE(name);
        const Workbook book = ReadWorkbookFile(Fixture(QLatin1String(name)));
        ASSERT_EQ(book.SheetCount(), 1);
        const Sheet &sheet = book.SheetAt(0);
        EXPECT_EQ(sheet.Name(), QStringLiteral("名单"));
        EXPECT_EQ(sheet.At(0, 0).text, QStringLiteral("学生基础信息"));
        EXPECT_EQ(sheet.At(1, 0).text, QStringLiteral("张三"));
        EXPECT_EQ(sheet.At(2, 0).text, QStringLiteral("ABC"));
    }
    try {
        ReadWorkbookFile(Fixture(QStringLiteral("biff5_badcodepage.xls")));
        ADD_FAILURE() << "an unknown code page was read";
    } catch (const WorkbookError &e) {
        // An unknown code page is a ReadError, not NotAWorkbook, and the message includes the
        // number the file gives.
        EXPECT_EQ(e.Kind(), ReadErrorKind::ReadError);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("代码页4242"))) << e.Message().toStdString();
    }
}

// Sheets are found through the workbook's relationships and kept in workbook order, and a chart
// sheet is left out, so IndexOf finds no sheet by its name. The formatted blank at (2,5) counts
// toward LastColumn although Find reports it as not stored. A sheet's extent and its stored cells
// are tracked separately.
TEST(WorkbookXlsx, PartsAsTheRelationshipsName)
{
    const Workbook book = ReadWorkbookFile(Fixture(QStringLiteral("handmade.xlsx")));
    // Workbook order, not part-name order; the chart sheet is no worksheet.
    ASSERT_EQ(book.SheetCount(), 2);
    EXPECT_EQ(book.SheetAt(0).Name(), QStringLiteral("第一"));
    EXPECT_EQ(book.SheetAt(1).Name(), QStringLiteral("第二"));
    EXPECT_EQ(book.IndexOf(QStringLiteral("第二")), 1);
    EXPECT_EQ(book.IndexOf(QStringLiteral("图表")), -1);

    const Sheet &first = book.SheetAt(0);
    EXPECT_EQ(first.At(1, 0).text, QStringLiteral("共享"));
    EXPECT_EQ(first.At(1, 1).text, QStringLiteral("富文本 ")); // runs joined, phonetic text left out
    EXPECT_EQ(first.At(1, 2).text, QStringLiteral("行1\r行2"));
    EXPECT_EQ(first.At(1, 3).text, QStringLiteral("内联"));
    EXPECT_EQ(first.At(2, 0).kind, CellKind::Date); // custom date format
    EXPECT_EQ(first.At(2, 0).text, QStringLiteral("2010-05-06"));
    EXPECT_EQ(first.At(2, 1).kind, CellKind::Number); // cached formula result
    EXPECT_TRUE(first.At(2, 1).formula);
    EXPECT_EQ(first.At(2, 1).number, 3);
    EXPECT_EQ(first.At(2, 2).kind, CellKind::Text);
    EXPECT_TRUE(first.At(2, 2).formula);
    EXPECT_EQ(first.At(2, 2).text, QStringLiteral("ab"));
    EXPECT_EQ(first.At(2, 3).kind, CellKind::Boolean);
    EXPECT_EQ(first.At(2, 4).text, QStringLiteral("#REF!"));
    EXPECT_FALSE(first.Find(2, 5)); // formatted blank: used, not stored
    EXPECT_EQ(first.LastRow(), 2);
    EXPECT_EQ(first.LastColumn(), 5);
    // The recorded dimension reaches further than the cells.
    EXPECT_EQ(book.SheetAt(1).LastRow(), 8);
    // The second sheet's extent of 8 rows and 2 columns comes from its recorded dimension, not
    // from its cells.
    EXPECT_EQ(book.SheetAt(1).LastColumn(), 2);
}

// Maps a format id and its code to a class, as the cases pair them: 0 is not a date, 1 is a date
// only, 2 is a date and time, 3 is a time only. Built-in ids such as 14, 21 and 22 are classified
// by id with an empty code. Custom id 164 is judged from its code, where quoted text like "day"
// and a bracketed colour like [Red] do not count as date letters, while escaped separators and
// quoted Chinese units do not stop a date from being found.
TEST(WorkbookXlsx, DateFormatClasses)
{
    const std::tuple<int, const char *, int> cases[] = {
        {0, "", 0}, {14, "", 1}, {22, "", 2}, {21, "", 3}, {49, "", 0}, {164, "yyyy-mm-dd", 1},
        {164, "yyyy\\-mm\\-dd hh:mm:ss", 2}, {164, "h:mm AM/PM", 3}, {164, "mm:ss", 3},
        {164, "[h]:mm", 3}, {164, "0.00", 0}, {164, "General", 0}, {164, "\"day\" 0", 0},
        {164, "[Red]#,##0", 0}, {164, "yyyy\"年\"m\"月\"d\"日\"", 1}, {164, "@", 0}};
    for (const auto &[id, code, cls] : cases)
        EXPECT_EQ(detail::DateFormatClass(id, QString::fromUtf8(code)), cls) << id << " " << code;
}

// One 8,000-character date format shared by 8,000 (.xls) and 100,000 (.xlsx) cell formats: each
// format is classified once, so the read takes a moment where it took minutes.
TEST(WorkbookFormats, LongFormatSharedByManyCellFormats)
{
    for (const char *name : {"longformat.xls", "longformat.xlsx"}) {
        SCOPED_TRACE(name);
        QElapsedTimer timer;
        timer.start();
        const Workbook book = ReadWorkbookFile(Fixture(QLatin1String(name)));
        // The 10-second bound only tells a quick read from one that takes minutes.
        EXPECT_LT(timer.elapsed(), 10000);
        const Sheet &sheet = book.SheetAt(0);
        EXPECT_EQ(sheet.At(0, 0).kind, CellKind::Date);
        EXPECT_EQ(sheet.At(0, 0).text, QStringLiteral("2010-05-06"));
        EXPECT_EQ(sheet.At(1, 0).kind, CellKind::Number);
        EXPECT_EQ(sheet.At(1, 0).number, 7.0);
    }

    // A long format asks the stop request while it is classified, and a stopped one ends there.
    int asked = 0;
    // The callback answers true on its third call. asked ending at exactly 3 across both
    // definitions shows that the long code is polled while it is classified, and that the throw
    // comes at the first true answer.
    const StopRequested stop = [&] { return ++asked == 3; };
    detail::NumberFormats formats(stop);
    formats.Define(164, QStringLiteral("yyyy"));
    try {
        formats.Define(165, QString(100000, QLatin1Char(' ')) + QStringLiteral("yyyy"));
        ADD_FAILURE() << "the classification did not stop";
    } catch (const WorkbookError &e) {
        EXPECT_EQ(e.Kind(), ReadErrorKind::Stopped);
    }
    EXPECT_EQ(asked, 3);
    // A stopped definition leaves 165 with class 0. The earlier 164 and the built-in 14 keep class
    // 1.
    EXPECT_EQ(formats.ClassOf(164), 1);
    EXPECT_EQ(formats.ClassOf(165), 0);
    EXPECT_EQ(formats.ClassOf(14), 1); // built-in
}

// Each bad fixture must fail with its own kind: encrypted, not a workbook, or a read error for
// damaged or malformed content. A path that does not exist also counts as not a workbook.
TEST(WorkbookErrors, EveryBadFileGivesItsKind)
{
    const std::pair<const char *, ReadErrorKind> cases[] = {
        {"encrypted.xls", ReadErrorKind::Encrypted},
        {"encrypted.xlsx", ReadErrorKind::Encrypted},
        {"noworkbook.xls", ReadErrorKind::NotAWorkbook},
        {"noworkbook.xlsx", ReadErrorKind::NotAWorkbook},
        {"notaworkbook.xls", ReadErrorKind::NotAWorkbook},
        {"notaworkbook.xlsx", ReadErrorKind::NotAWorkbook},
        {"no such file.xls", ReadErrorKind::NotAWorkbook},
        {"truncated.xls", ReadErrorKind::ReadError},
        {"truncated.xlsx", ReadErrorKind::ReadError},
        {"baddimension.xls", ReadErrorKind::ReadError},
        {"beyondlimits.xlsx", ReadErrorKind::ReadError},
        {"entities.xlsx", ReadErrorKind::ReadError},
    };
    for (const auto &[name, kind] : cases)
        EXPECT_EQ(KindOfFailure(Fixture(QString::fromLatin1(name))), kind) << name;
    // corrupt.xls may fail with any kind. KindOfFailure still adds a failure if the file reads
    // without error.
    KindOfFailure(Fixture(QStringLiteral("corrupt.xls"))); // any kind, no crash

    // A forced reader refuses the other format.
    EXPECT_EQ(KindOfFailure(Fixture(QStringLiteral("roster.xlsx")), FormatHint::Xls),
              ReadErrorKind::NotAWorkbook);
    EXPECT_EQ(KindOfFailure(Fixture(QStringLiteral("roster.xls")), FormatHint::Xlsx),
              ReadErrorKind::NotAWorkbook);
}

// Each ReadLimits field caps one measure of the read: bytes of one unpacked entry, total unpacked
// bytes, cells, file size and sheets. Going past any of them gives TooLarge. Fields left unset
// keep their defaults, under which the rosters read in the other tests.
TEST(WorkbookErrors, LimitsAgainstHostileFiles)
{
    // 24 MB of blanks in 26 KB, as one text: more than any cell holds.
    EXPECT_EQ(KindOfFailure(Fixture(QStringLiteral("bomb.xlsx"))), ReadErrorKind::TooLarge);
    // Entry and total unpacked sizes are tried only on the .xlsx copy.
    ReadLimits entry;
    entry.maxEntryBytes = 2000; // the roster's sheet unpacks to more
    EXPECT_EQ(KindOfFailure(Fixture(QStringLiteral("roster.xlsx")), FormatHint::ByContent, entry),
              ReadErrorKind::TooLarge);
    ReadLimits total;
    total.maxTotalBytes = 6000;
    EXPECT_EQ(KindOfFailure(Fixture(QStringLiteral("roster.xlsx")), FormatHint::ByContent, total),
              ReadErrorKind::TooLarge);

    for (const char *name : {"roster.xls", "roster.xlsx"}) {
        ReadLimits cells;
        cells.maxCells = 100;
        EXPECT_EQ(KindOfFailure(Fixture(QLatin1String(name)), FormatHint::ByContent, cells),
                  ReadErrorKind::TooLarge) << name;
        ReadLimits file;
        file.maxFileBytes = 1000;
        EXPECT_EQ(KindOfFailure(Fixture(QLatin1String(name)), FormatHint::ByContent, file),
                  ReadErrorKind::TooLarge) << name;
        ReadLimits sheets;
        // One sheet is below the roster's two.
        sheets.maxSheets = 1;
        EXPECT_EQ(KindOfFailure(Fixture(QLatin1String(name)), FormatHint::ByContent, sheets),
                  ReadErrorKind::TooLarge) << name;
    }

    // Sheets that claim the whole grid cost only the cells they hold.
    const Workbook huge = ReadWorkbookFile(Fixture(QStringLiteral("hugegrid.xls")));
    ASSERT_EQ(huge.SheetCount(), 20);
    EXPECT_EQ(huge.SheetAt(19).CellCount(), 2u);
    EXPECT_EQ(huge.SheetAt(19).LastRow(), 65535);
    EXPECT_EQ(huge.SheetAt(19).At(65535, 255).text, QStringLiteral("z"));
}

// Damaged copies of real workbooks: every one is read or refused with an error, never a crash.
TEST(WorkbookErrors, DamagedCopiesNeverCrash)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The fixed seed makes the damaged copies the same on every run.
    std::mt19937 rng(12345);
    for (const char *name : {"roster.xls", "kinds.xls", "roster.xlsx", "handmade.xlsx"}) {
        QFile in(Fixture(QLatin1String(name)));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray original = in.readAll();
        const QString path = dir.filePath(QLatin1String(name));
        // Every fourth round truncates the file to a random length below its size, which may be
        // zero. The other rounds overwrite one to eight random positions with random bytes. A read
        // must either succeed with every sheet's LastRow within MaxRows, or throw WorkbookError.
        for (int round = 0; round < 120; ++round) {
            QByteArray bytes = original;
            if (round % 4 == 0) {
                bytes.truncate(static_cast<int>(rng() % static_cast<unsigned>(bytes.size())));
            } else {
                const int flips = 1 + static_cast<int>(rng() % 8);
                for (int i = 0; i < flips; ++i)
                    bytes[static_cast<int>(rng() % static_cast<unsigned>(bytes.size()))] =
                        static_cast<char>(rng());
            }
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(bytes);
            // Closing flushes the bytes before the same path is read.
            out.close();
            try {
                const Workbook book = ReadWorkbookFile(path);
                for (int s = 0; s < book.SheetCount(); ++s)
                    EXPECT_LE(book.SheetAt(s).LastRow(), book.MaxRows() - 1);
            } catch (const WorkbookError &) {
            }
        }
    }
}
