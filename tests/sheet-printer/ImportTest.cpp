// The sheet printer's roster import: the 71 columns, student rows, both formats, failures.
#include "SheetwrightFixture.h"

#include "TestSupport.h"
#include "WorkbookFiles.h"

namespace {

using testsupport::Fixture;

class RosterImport : public SheetwrightTest, public ::testing::WithParamInterface<const char *> {
protected:
    QString File(const char *stem) const { return Fixture(QString::fromLatin1(stem) + QString::fromLatin1(GetParam())); }

    QStringList Column(int col) const
    {
        QStringList out;
        for (int r = 1; r < Main->Sg->RowCount(); ++r)
            out << Main->Sg->Cell(col, r);
        return out;
    }
};

// Each cell of the fixture's student row holds its own column letters, so the grid row shows
// which workbook column fills which grid column.
TEST_P(RosterImport, SeventyOneColumnsComeFromTheirWorkbookColumns)
{
    Start();
    Import(File("columns72"));
    ASSERT_TRUE(ui.Texts(QStringLiteral("error")).isEmpty()) << ui.Texts(QStringLiteral("error")).join(u'|').toStdString();
    const QStringList expected = {
        "",   "B",  "C",  "D",  "E",  "F",  "G",  "H",  "I",  "M",  "J",  "L",  "K",  "",   "AI", "AJ", "AK", "O",
        "N",  "AL", "AM", "AN", "",   "P",  "Q",  "R",  "S",  "AO", "T",  "U",  "V",  "W",  "X",  "AP", "AQ", "Y",
        "Z",  "AA", "AD", "AE", "AT", "BT", "AR", "AS", "AB", "AC", "AH", "AG", "AF", "AV", "AW", "BC", "BE", "AY",
        "BG", "BA", "BB", "BD", "AZ", "BF", "BH", "BI", "BO", "BQ", "BK", "BS", "BM", "BN", "BP", "BL", "BR"};
    ASSERT_EQ(expected.size(), 71);
    EXPECT_EQ(Main->Sg->RowCount(), 2);
    EXPECT_EQ(Main->Sg->Row(1), expected);
    // Row 1 is current and loaded.
    EXPECT_EQ(Main->Sg->CurrentRow(), 1);
    EXPECT_EQ(Main->Sg->Col(), 1);
    EXPECT_EQ(QStringList(RowValues.begin(), RowValues.end()), expected);
    EXPECT_EQ(Main->Sg->Cell(0, 0), QStringLiteral("个人标识码(学籍号)"));
    EXPECT_TRUE(Main->Button1->Enabled() && Main->BitBtn1->Enabled() && Main->BitBtn2->Enabled());
}

// Column I decides which rows are students: blanks and control characters do not count, a
// full-width space does; formulas and numbers are no text.
TEST_P(RosterImport, ColumnIChoosesTheStudentRows)
{
    Start();
    Import(File("columnI"));
    EXPECT_TRUE(ui.Texts(QStringLiteral("error")).isEmpty());
    EXPECT_EQ(Column(kNameColumn), (QStringList{"学生1", "学生2", "学生3", "学生5", "学生6", ""}));
    EXPECT_EQ(Column(kIdTypeColumn), (QStringList{"居民身份证", "居民身份证", "居民身份证", "居民身份证",
                                                  QStringLiteral("\u3000"), "居民身份证"}));
    EXPECT_EQ(Main->Sg->RowCount(), 7); // the student without a name stays; no spare row
}

TEST_P(RosterImport, ValuesAreTakenAsTheyStand)
{
    Start();
    Import(File("roster"));
    EXPECT_TRUE(ui.Texts(QStringLiteral("error")).isEmpty());
    EXPECT_EQ(Column(kNameColumn),
              (QStringList{"张三", "李四", "", "王䶮", " 欧阳娜娜 ", "", "赵六", "钱七"}));
    // Numbers, dates and formula results are no text.
    EXPECT_EQ(Column(kIdNumberColumn),
              (QStringList{"110101200501011234", "", "110101200503031234", "11010120050404123X", "",
                           "110101200506061234", "110101200507071234", "110101200508081234"}));
    EXPECT_EQ(Column(3), (QStringList{"20050101", "", "", "", "", "", "", ""}));
    EXPECT_EQ(Column(kClassColumn).at(3), QString());
    for (int col : {0, 13, 22})
        EXPECT_EQ(Column(col), QStringList(8)) << col;
}

// Students down to the last row the format has are all imported, without an error.
TEST_P(RosterImport, StudentsDownToTheSheetsLastRow)
{
    Start();
    Import(File("lastrows"));
    EXPECT_TRUE(ui.Texts(QStringLiteral("error")).isEmpty());
    // The titles six rows above are a row with column I filled too.
    EXPECT_EQ(Column(kNameColumn), (QStringList{"姓名", "末行1", "末行2", "末行3", "末行4", "末行5", "末行6"}));
    EXPECT_EQ(Column(kIdNumberColumn).last(), QStringLiteral("110101200901000006"));
}

INSTANTIATE_TEST_SUITE_P(Formats, RosterImport, ::testing::Values(".xls", ".xlsx"),
                         [](const auto &info) { return std::string(info.param + 1); });

using RosterImportFormats = SheetwrightTest;

TEST_F(RosterImportFormats, XlsAndXlsxGiveTheSameGrid)
{
    Start();
    for (const char *stem : {"roster", "columnI", "columns72"}) {
        Import(Fixture(QString::fromLatin1(stem) + QStringLiteral(".xls")));
        std::vector<QStringList> xls;
        for (int r = 0; r < Main->Sg->RowCount(); ++r)
            xls.push_back(Main->Sg->Row(r));
        Import(Fixture(QString::fromLatin1(stem) + QStringLiteral(".xlsx")));
        std::vector<QStringList> xlsx;
        for (int r = 0; r < Main->Sg->RowCount(); ++r)
            xlsx.push_back(Main->Sg->Row(r));
        EXPECT_EQ(xls, xlsx) << stem;
    }
    EXPECT_TRUE(ui.Texts(QStringLiteral("error")).isEmpty());
}

// A workbook that cannot be read: the reader's error, an empty grid, the buttons back, and the
// current row and the loaded student as they were.
TEST_F(RosterImportFormats, WorkbookThatCannotBeReadLeavesAnEmptyGrid)
{
    struct Case {
        const char *file;
        const char *error; // "" when any text will do
    } cases[] = {
        {"single.xls", "List index out of bounds (1)"},
        {"single.xlsx", "List index out of bounds (1)"},
        {"encrypted.xls", "File is encrypted. Password required."},
        {"noworkbook.xls", "The file is not an Excel workbook."}, // the box adds the full stop
        {"corrupt.xls", ""},
        {"truncated.xls", ""},
        {"truncated.xlsx", ""},
        {"notaworkbook.xls", ""},
        {"missing.xls", ""},
    };
    Start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        Import(Fixture(QStringLiteral("roster.xls")));
        Main->Sg->SetCurrentRow(2);
        ASSERT_EQ(RowValues[kNameColumn], QStringLiteral("李四"));
        ui.Clear();
        Import(Fixture(QString::fromLatin1(c.file)));
        const QStringList errors = ui.Texts(QStringLiteral("error"));
        ASSERT_EQ(errors.size(), 1);
        if (*c.error)
            EXPECT_EQ(errors[0], QString::fromUtf8(c.error));
        else
            EXPECT_FALSE(errors[0].trimmed().isEmpty());
        EXPECT_EQ(Main->Sg->RowCount(), 2);
        EXPECT_EQ(Main->Sg->Row(1), QStringList(71));
        EXPECT_EQ(Main->Sg->Cell(1, 0), QStringLiteral("姓名"));
        EXPECT_TRUE(Main->Button1->Enabled() && Main->BitBtn1->Enabled() && Main->BitBtn2->Enabled());
        EXPECT_EQ(RowValues[kNameColumn], QStringLiteral("李四"));
    }
}

// A roster of more students than one import takes is refused before the grid grows.
TEST_F(RosterImportFormats, RosterOfMoreThanOneHundredThousandStudentsIsRefused)
{
    std::string data;
    for (int r = 2; r <= 100002; ++r) {
        const std::string n = std::to_string(r);
        data += "<row r=\"" + n + "\"><c r=\"B" + n + "\" t=\"s\"><v>0</v></c><c r=\"I" + n
            + "\" t=\"s\"><v>1</v></c></row>";
    }
    const QString path = dir.filePath(QStringLiteral("many.xlsx"));
    ASSERT_TRUE(testsupport::WriteXlsx(path, {{"说明", ""}, {"学生基础信息", data}},
                                       "<si><t>学生</t></si><si><t>居民身份证</t></si>"));
    Start();
    Import(Fixture(QStringLiteral("roster.xls")));
    ui.Clear();
    Import(path);
    EXPECT_EQ(ui.Texts(QStringLiteral("error")),
              QStringList{QStringLiteral("名单中的学生超过100000名,无法导入:一次最多导入100000名学生.")});
    EXPECT_EQ(Main->Sg->RowCount(), 2);
    EXPECT_EQ(Main->Sg->Row(1), QStringList(71));
    EXPECT_TRUE(Main->Button1->Enabled() && Main->BitBtn1->Enabled() && Main->BitBtn2->Enabled());
}

TEST_F(RosterImportFormats, CancelledDialogKeepsTheRosterAndShowsRowOne)
{
    Start();
    const QString photos = dir.filePath(QStringLiteral("photos"));
    WritePhoto(photos + QStringLiteral("/110101200501011234.jpg"), Colour::Red);
    PhotoFolder = photos;
    Import(Fixture(QStringLiteral("roster.xls")));
    EXPECT_EQ(ui.lastFileRequest.filter, QStringLiteral("Excel files (*.xls;*.xlsx)|*.xls;*.xlsx"));
    Main->Sg->SetCurrentRow(7);
    ASSERT_EQ(RowValues[kNameColumn], QStringLiteral("赵六"));
    ASSERT_TRUE(Main->Image1->Picture().isNull());

    Main->Button1->Click(); // no answer: the dialog is cancelled
    EXPECT_EQ(ui.lastFileRequest.fileName, Fixture(QStringLiteral("roster.xls"))); // offered again
    EXPECT_EQ(Main->Sg->RowCount(), 9);
    EXPECT_EQ(Main->Sg->CurrentRow(), 1);
    EXPECT_EQ(RowValues[kNameColumn], QStringLiteral("张三"));
    EXPECT_EQ(ColourOf(Main->Image1->Picture()), Colour::Red);
    EXPECT_TRUE(ui.Texts(QStringLiteral("error")).isEmpty());
}

} // namespace
