// The spreadsheet application's stand-in: cell texts, the import's calls, failures, one per thread.
#include "spreadsheet/Automation.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace spreadsheet;
using testsupport::Fixture;

namespace {

class AutomationTest : public ::testing::Test {
protected:
    // The simulation settings are static and outlive a test, so each test resets them on the way
    // out, even after a failed check.
    void TearDown() override { ExcelApplication::ResetSimulation(); }

    static std::unique_ptr<ExcelApplication> Create()
    {
        return ExcelApplication::Create(QStringLiteral("Excel.Application"));
    }
};

// Runs call and returns the kind of the AutomationError it throws, also checking that the error
// carries a message. If nothing is thrown, it records a failure and returns NotCreated so the
// caller's comparison still has a value.
AutomationErrorKind KindOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const AutomationError &e) {
        EXPECT_FALSE(e.Message().isEmpty());
        return e.Kind();
    }
    ADD_FAILURE() << "no automation error";
    return AutomationErrorKind::NotCreated;
}

} // namespace

TEST(AutomationCellText, ValuesAsText)
{
    // Numbers become text with at most 15 significant digits. Whole numbers up to 999999999999999
    // print in full, 1e15 becomes 1E+15, 1/3 gives fifteen 3s, and small values use a two-digit
    // exponent, as in 1E-07.
    auto number = [](double v) {
        Cell cell;
        cell.kind = CellKind::Number;
        cell.number = v;
        return AutomationCellText(cell).toStdString();
    };
    EXPECT_EQ(number(0), "0");
    EXPECT_EQ(number(-5), "-5");
    EXPECT_EQ(number(3100001), "3100001");
    EXPECT_EQ(number(2.5), "2.5");
    EXPECT_EQ(number(-0.1), "-0.1");
    EXPECT_EQ(number(999999999999999), "999999999999999");
    EXPECT_EQ(number(1e15), "1E+15");
    // An 18-digit ID stored as a number keeps only 15 digits: 1.10101200501011E+17.
    EXPECT_EQ(number(110101200501011234.0), "1.10101200501011E+17");
    EXPECT_EQ(number(1.0 / 3), "0.333333333333333");
    EXPECT_EQ(number(1e-7), "1E-07");

    Cell cell;
    // A default cell gives empty text.
    EXPECT_EQ(AutomationCellText(cell), QString());
    cell.kind = CellKind::Boolean;
    cell.number = 1;
    EXPECT_EQ(AutomationCellText(cell), QStringLiteral("True"));
    cell.number = 0;
    EXPECT_EQ(AutomationCellText(cell), QStringLiteral("False"));
    cell.kind = CellKind::Error;
    cell.text = QStringLiteral("#N/A");
    // Error cells give empty text, not their error code.
    EXPECT_EQ(AutomationCellText(cell), QString());
    cell.kind = CellKind::Date;
    cell.text = QStringLiteral("2010-05-06");
    EXPECT_EQ(AutomationCellText(cell), QStringLiteral("2010-05-06"));
}

// Runs the same checks against both the .xls and the .xlsx fixture.
class AutomationRoster : public AutomationTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(AutomationRoster, CallsOfTheImport)
{
    auto app = Create();
    app->WorkBooks.Open(Fixture(QString::fromLatin1(GetParam())));
    ASSERT_EQ(app->worksheets.count(), 2);
    // Sheets are numbered from 1 and can also be looked up by name.
    EXPECT_EQ(app->worksheets(1).name(), QStringLiteral("填表说明"));
    EXPECT_EQ(app->worksheets(2).name(), QStringLiteral("学生基础信息"));
    EXPECT_EQ(app->worksheets(QStringLiteral("学生基础信息")).name(), QStringLiteral("学生基础信息"));
    EXPECT_EQ(app->worksheets(1).Usedrange().Rows().count(), 1);

    const ExcelWorksheet sheet = app->worksheets(2);
    // The second sheet's used range is nine rows, header included.
    EXPECT_EQ(sheet.Usedrange().Rows().count(), 9);
    EXPECT_EQ(sheet.Cells(1, 1), QStringLiteral("学校标识码"));
    EXPECT_EQ(sheet.Cells(1, 2), QStringLiteral("姓名"));
    EXPECT_EQ(sheet.Cells(2, 2), QStringLiteral("张三"));
    EXPECT_EQ(sheet.Cells(2, 13), QStringLiteral("110101200501011234"));
    EXPECT_EQ(sheet.Cells(3, 13), QStringLiteral("1.10101200502021E+17")); // a number cell
    EXPECT_EQ(sheet.Cells(3, 4), QStringLiteral("2005-02-02"));           // a date cell
    EXPECT_EQ(sheet.Cells(4, 2), QString());                              // blank name
    EXPECT_EQ(sheet.Cells(5, 2), QStringLiteral("王䶮"));
    EXPECT_EQ(sheet.Cells(5, 16), QString()); // formula without a stored result
    EXPECT_EQ(sheet.Cells(6, 2), QStringLiteral(" 欧阳娜娜 "));
    EXPECT_EQ(sheet.Cells(7, 1), QString());
    EXPECT_EQ(sheet.Cells(7, 2), QString());
    EXPECT_EQ(sheet.Cells(8, 2), QStringLiteral("赵六"));
    EXPECT_EQ(sheet.Cells(9, 1), QString());
    EXPECT_EQ(sheet.Cells(9, 2), QStringLiteral("钱七"));
    EXPECT_EQ(sheet.Cells(10, 2), QString());
    // The last cell of an .xls sheet is in range and empty.
    EXPECT_EQ(sheet.Cells(65536, 256), QString());

    app->WorkBooks.Close();
    EXPECT_EQ(app->WorkBooks.Count(), 0);
    app->quit();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AutomationRoster, ::testing::Values("roster.xls", "roster.xlsx"));

TEST_F(AutomationTest, FailuresByKind)
{
    // Creation fails while the simulated failure is on, and also for an application name that is
    // not accepted.
    ExcelApplication::SimulateCreateFailure(true);
    EXPECT_EQ(KindOf([] { Create(); }), AutomationErrorKind::NotCreated);
    ExcelApplication::SimulateCreateFailure(false);
    EXPECT_EQ(KindOf([] { ExcelApplication::Create(QStringLiteral("Word.Application")); }),
              AutomationErrorKind::NotCreated);

    auto app = Create();
    // With no workbook open, there are no worksheets to count.
    EXPECT_EQ(KindOf([&] { app->worksheets.count(); }), AutomationErrorKind::BadIndex);
    EXPECT_NO_THROW(app->WorkBooks.Close()); // nothing open is fine
    // Unreadable, missing and encrypted files fail to open, while truncated ones report ReadFailed
    // instead.
    const std::pair<const char *, AutomationErrorKind> opens[] = {
        {"notaworkbook.xls", AutomationErrorKind::OpenFailed},
        {"no such file.xls", AutomationErrorKind::OpenFailed},
        {"encrypted.xls", AutomationErrorKind::OpenFailed},
        {"encrypted.xlsx", AutomationErrorKind::OpenFailed},
        {"truncated.xls", AutomationErrorKind::ReadFailed},
        {"truncated.xlsx", AutomationErrorKind::ReadFailed},
    };
    for (const auto &[name, kind] : opens)
        EXPECT_EQ(KindOf([&] { app->WorkBooks.Open(Fixture(QLatin1String(name))); }), kind) << name;

    app->WorkBooks.Open(Fixture(QStringLiteral("roster.xls")));
    EXPECT_EQ(KindOf([&] { app->worksheets(0); }), AutomationErrorKind::BadIndex);
    EXPECT_EQ(KindOf([&] { app->worksheets(3); }), AutomationErrorKind::BadIndex);
    EXPECT_EQ(KindOf([&] { app->worksheets(QStringLiteral("Sheet1")); }),
              AutomationErrorKind::BadIndex);
    const ExcelWorksheet sheet = app->worksheets(2);
    // Rows and columns count from 1. An .xls sheet ends at 65536 rows and 256 columns.
    for (auto [row, column] : {std::pair{0, 1}, {1, 0}, {-1, 2}, {65537, 1}, {1, 257}})
        EXPECT_EQ(KindOf([&] { sheet.Cells(row, column); }), AutomationErrorKind::BadAddress)
            << row << "," << column;

    // The active workbook is the last one opened; .xlsx sheets are larger.
    app->WorkBooks.Open(Fixture(QStringLiteral("single.xlsx")));
    EXPECT_EQ(app->worksheets.count(), 1);
    // An .xlsx sheet accepts addresses past the .xls limits, up to 1048576 rows.
    EXPECT_EQ(app->worksheets(1).Cells(65537, 257), QString());
    EXPECT_EQ(KindOf([&] { app->worksheets(1).Cells(1048577, 1); }), AutomationErrorKind::BadAddress);
    EXPECT_EQ(app->WorkBooks.Count(), 2);
    app->WorkBooks.Close();
    // After Close, no worksheet can be reached.
    EXPECT_EQ(KindOf([&] { app->worksheets(1); }), AutomationErrorKind::BadIndex);

    app->quit();
    // After quit, calls report NotAnswering.
    EXPECT_EQ(KindOf([&] { app->WorkBooks.Close(); }), AutomationErrorKind::NotAnswering);
}

TEST_F(AutomationTest, StopsAnsweringAfterSomeCalls)
{
    // Open, count and worksheets(2) still answer. Every call on this instance after them reports
    // NotAnswering.
    ExcelApplication::SimulateStopAnsweringAfter(3);
    auto app = Create();
    app->WorkBooks.Open(Fixture(QStringLiteral("roster.xls")));
    EXPECT_EQ(app->worksheets.count(), 2);
    const ExcelWorksheet sheet = app->worksheets(2);
    EXPECT_EQ(KindOf([&] { sheet.Cells(2, 2); }), AutomationErrorKind::NotAnswering);
    EXPECT_EQ(KindOf([&] { app->WorkBooks.Close(); }), AutomationErrorKind::NotAnswering);
    EXPECT_EQ(KindOf([&] { app->quit(); }), AutomationErrorKind::NotAnswering);

    ExcelApplication::ResetSimulation();
    // After the reset, a new instance answers again.
    auto next = Create(); // a new instance answers again
    EXPECT_NO_THROW(next->WorkBooks.Close());
}

TEST_F(AutomationTest, OneInstancePerThread)
{
    QString names[4];
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        // Each thread creates, uses and quits its own instance. names[i] is written only by thread
        // i, and join completes those writes before the checks.
        threads.emplace_back([i, &names] {
            auto app = Create();
            app->WorkBooks.Open(Fixture(i % 2 ? QStringLiteral("roster.xlsx")
                                              : QStringLiteral("roster.xls")));
            const ExcelWorksheet sheet = app->worksheets(2);
            for (int r = 2; r <= sheet.Usedrange().Rows().count(); ++r)
                names[i] += sheet.Cells(r, 2) + QLatin1Char('|');
            app->WorkBooks.Close();
            app->quit();
        });
    }
    for (std::thread &t : threads)
        t.join();
    // The name column of rows 2 to 9, with rows 4 and 7 blank and the spaces around one name kept
    // as read. Both formats give the same list.
    const QString expected = QStringLiteral("张三|李四||王䶮| 欧阳娜娜 ||赵六|钱七|");
    for (const QString &n : names)
        EXPECT_EQ(n, expected);
}
