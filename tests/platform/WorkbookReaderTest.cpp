// The workbook reader component: its placeholder, the roster, every column, error texts.
#include "spreadsheet/Reader.h"

#include "base/Exception.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace spreadsheet;
using testsupport::Fixture;

namespace {

// Sets the reader's file name, reads it, and turns a vcl::Exception into its message so that tests
// can compare texts. A read that throws nothing gives the marker "(no error)" instead. Only
// vcl::Exception is caught; any other exception leaves the helper and fails the test.
QString ErrorText(WorkbookReader &reader, const QString &file)
{
    // The file name is state on the reader, so one reader can be pointed at file after file, as
    // the error-text test does with five files in turn.
    reader.Filename = file;
    try {
        reader.ReadWorkbook();
    } catch (const vcl::Exception &e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

} // namespace

// A reader that has read nothing still offers one sheet, named Sheet1, with no used rows. Indexing
// past it throws a list-bounds error whose message carries the bad index.
TEST(WorkbookReader, PlaceholderUntilAWorkbookIsRead)
{
    WorkbookReader reader;
    ASSERT_EQ(reader.Sheets().Count(), 1);
    EXPECT_EQ(reader.Sheets()[0].Name(), QStringLiteral("Sheet1"));
    EXPECT_EQ(WorkbookReader::LastUsedRow(reader.Sheets()[0]), 0);
    try {
        // The returned sheet is thrown away: only the throw matters, and FAIL runs only if the
        // indexing returned normally.
        reader.Sheets()[1];
        FAIL() << "no error";
    } catch (const vcl::Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (1)"));
    }
}

// Parameterised by fixture file name, so each check runs once against the .xls copy and once
// against the .xlsx copy of the same roster.
class ReaderRoster : public ::testing::TestWithParam<const char *> {};

// StringCellText returns text only for cells stored as text constants. Numbers, dates and formulas
// give an empty string, and so do missing cells and negative or far-out coordinates.
TEST_P(ReaderRoster, TextConstantsOnly)
{
    WorkbookReader reader;
    reader.Filename = Fixture(QString::fromLatin1(GetParam()));
    reader.ReadWorkbook();
    // The data is on the second sheet. The first sheet is empty, so LastUsedRow gives 0 for it,
    // just as it does for the placeholder.
    ASSERT_EQ(reader.Sheets().Count(), 2);
    const Sheet &sheet = reader.Sheets()[1];
    EXPECT_EQ(sheet.Name(), QStringLiteral("学生基础信息"));
    EXPECT_EQ(WorkbookReader::LastUsedRow(sheet), 8);
    EXPECT_EQ(WorkbookReader::LastUsedRow(reader.Sheets()[0]), 0);

    // StringCellText takes the column first and the row second, the reverse of Sheet::At and
    // Sheet::Find.
    auto text = [&](int column, int row) { return WorkbookReader::StringCellText(sheet, column, row); };
    EXPECT_EQ(text(1, 0), QStringLiteral("姓名"));
    EXPECT_EQ(text(1, 1), QStringLiteral("张三"));
    // Rows 1 and 2 hold the same 18-digit identity number, once as text and once as a number; only
    // the text copy comes back.
    EXPECT_EQ(text(12, 1), QStringLiteral("110101200501011234"));
    EXPECT_EQ(text(12, 2), QString()); // the same number stored as a number
    EXPECT_EQ(text(3, 1), QStringLiteral("20050101"));
    EXPECT_EQ(text(3, 2), QString()); // a date
    EXPECT_EQ(text(15, 4), QString()); // a formula
    EXPECT_EQ(text(1, 4), QStringLiteral("王䶮"));
    // Leading and trailing spaces are kept: the text is not trimmed.
    EXPECT_EQ(text(1, 5), QStringLiteral(" 欧阳娜娜 "));
    EXPECT_EQ(text(1, 3), QString());
    EXPECT_EQ(text(70, 7), QString());  // missing cell
    EXPECT_EQ(text(500, 9000), QString());
    EXPECT_EQ(text(-1, 1), QString());
    EXPECT_EQ(text(1, -1), QString());
}

// The extension alone picks the reader. .xlsx, .xlsm and .zip, in any letter case, go to the Open
// XML reader; everything else, including no extension and .xlt, goes to the .xls reader. For
// example, roster.xls copied as "b.xlsm" is handed to the wrong reader and must fail, while its
// copy as "e.XLS" must read.
TEST_P(ReaderRoster, ExtensionDecidesTheFormat)
{
    const QString source = Fixture(QString::fromLatin1(GetParam()));
    const bool openXml = source.endsWith(QLatin1String(".xlsx"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::pair<const char *, bool> names[] = {
        {"a.XLSX", true}, {"b.xlsm", true}, {"c.Zip", true}, {"d.xls", false}, {"e.XLS", false},
        {"f", false}, {"g.xlt", false}};
    for (const auto &[name, asOpenXml] : names) {
        const QString copy = dir.filePath(QLatin1String(name));
        ASSERT_TRUE(QFile::copy(source, copy));
        WorkbookReader reader;
        // openXml is the real format of the source file and asOpenXml is the one the name implies;
        // the read succeeds only when the two agree.
        if (asOpenXml == openXml) {
            EXPECT_EQ(ErrorText(reader, copy), QStringLiteral("(no error)")) << name;
            EXPECT_EQ(reader.Sheets().Count(), 2) << name;
        } else {
            EXPECT_NE(ErrorText(reader, copy), QStringLiteral("(no error)")) << name;
            EXPECT_EQ(reader.Sheets().Count(), 1) << name; // back to the placeholder
        }
    }
}

// The roster suite runs once per format.
INSTANTIATE_TEST_SUITE_P(Fixtures, ReaderRoster, ::testing::Values("roster.xls", "roster.xlsx"));

// The parameter is a bare extension, appended to each fixture's stem.
class ReaderSheets : public ::testing::TestWithParam<const char *> {};

// Each cell of the second row holds its own column letters: A..BT, 72 columns.
TEST_P(ReaderSheets, EveryColumnByIndex)
{
    WorkbookReader reader;
    reader.Filename = Fixture(QStringLiteral("columns72.") + QLatin1String(GetParam()));
    reader.ReadWorkbook();
    const Sheet &sheet = reader.Sheets()[1];
    EXPECT_EQ(WorkbookReader::LastUsedRow(sheet), 1);
    // The expected text comes from the model's ColumnLetters, which ties the reader's 0-based
    // column index to the letters: column 0 is A and column 71 is BT.
    for (int column = 0; column < 72; ++column)
        EXPECT_EQ(WorkbookReader::StringCellText(sheet, column, 1), ColumnLetters(column)) << column;
    // Column 72 lies one past the last filled column and reads as empty.
    EXPECT_EQ(WorkbookReader::StringCellText(sheet, 72, 1), QString());
}

TEST_P(ReaderSheets, ColumnIAsStored)
{
    WorkbookReader reader;
    reader.Filename = Fixture(QStringLiteral("columnI.") + QLatin1String(GetParam()));
    reader.ReadWorkbook();
    const Sheet &sheet = reader.Sheets()[1];
    EXPECT_EQ(sheet.Name(), QStringLiteral("名单"));
    // LastUsedRow counts a blank cell that only carries formatting, so the sheet reaches row 12
    // even though rows 11 and 12 read as empty text.
    EXPECT_EQ(WorkbookReader::LastUsedRow(sheet), 12); // a formatted blank cell in row 12
    // Whitespace-only cells come back with their exact characters: three spaces, one ideographic
    // space, and a tab followed by a space. The empty entries read as no text.
    const char *const expected[] = {"身份证件类型", "居民身份证", "居民身份证", "居民身份证", "   ",
                                    "居民身份证", "\u3000", "", "", "\t ", "居民身份证", "", ""};
    for (int row = 0; row <= 12; ++row) {
        EXPECT_EQ(WorkbookReader::StringCellText(sheet, 8, row), QString::fromUtf8(expected[row]))
            << row;
    }
}

// Encrypted files and files without a workbook give fixed English messages. Truncated files and
// files that are not workbooks only need to give some message. One reader is reused through all
// the failures and then the successful read of single.
TEST_P(ReaderSheets, ErrorTexts)
{
    const QString ext = QLatin1String(GetParam());
    WorkbookReader reader;
    EXPECT_EQ(ErrorText(reader, Fixture(QStringLiteral("encrypted.") + ext)),
              QStringLiteral("File is encrypted. Password required."));
    EXPECT_EQ(ErrorText(reader, Fixture(QStringLiteral("noworkbook.") + ext)),
              QStringLiteral("The file is not an Excel workbook"));
    EXPECT_FALSE(ErrorText(reader, Fixture(QStringLiteral("truncated.") + ext)).isEmpty());
    EXPECT_FALSE(ErrorText(reader, Fixture(QStringLiteral("notaworkbook.") + ext)).isEmpty());

    EXPECT_EQ(ErrorText(reader, Fixture(QStringLiteral("single.") + ext)), QStringLiteral("(no error)"));
    // single holds one sheet named Sheet1, so after a successful read it looks like the
    // placeholder from outside, and index 1 fails the same way.
    ASSERT_EQ(reader.Sheets().Count(), 1);
    EXPECT_EQ(reader.Sheets()[0].Name(), QStringLiteral("Sheet1"));
    try {
        reader.Sheets()[1];
        FAIL() << "no error";
    } catch (const vcl::Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (1)"));
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, ReaderSheets, ::testing::Values("xls", "xlsx"));
