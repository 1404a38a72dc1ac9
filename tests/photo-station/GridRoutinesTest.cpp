// File grid row routines: cells compared by mode, the stable sort, rows inserted and deleted.
#include "GridInput.h"
#include "GridRoutines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

using testsupport::GridColumn;
using vcl::TStringGrid;

namespace {

// A list of the file-list shape with the given data rows (number, name, folder).
std::unique_ptr<TStringGrid> List(const std::vector<QStringList> &rows)
{
    auto g = std::make_unique<TStringGrid>(nullptr);
    g->SetColCount(5);
    // One extra row is the title row 0, so data row i lands in grid row i + 1, and an empty list
    // gives a grid holding only the title row.
    g->SetRowCount(static_cast<int>(rows.size()) + 1);
    for (size_t i = 0; i < rows.size(); ++i)
        g->SetRow(static_cast<int>(i) + 1, rows[i]);
    return g;
}

} // namespace

TEST(GridRoutinesTest, CompareCellsByMode)
{
    // Each case gives the expected sign. In mode 0, text compares without case, so "10" comes
    // before "9". In mode 1, "x" counts as 0 and " 7" equals "7". In mode 2, decimals compare, so
    // "1e3" beats "999.5".
    struct Case {
        const char *a, *b;
        int mode, expected;
    } cases[] = {
        {"a.jpg", "A.jpg", 0, 0}, {"10", "9", 0, -1},     {"b", "A", 0, 1},       {"李", "张", 0, -1},
        {"10", "9", 1, 1},        {"x", "0", 1, 0},       {" 7", "7", 1, 0},      {"-3", "2", 1, -1},
        {"1e3", "999.5", 2, 1},   {"abc", "0", 2, 0},     {"2.5", "2.50", 2, 0},  {"nan", "1", 2, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CompareCells(QString::fromUtf8(c.a), QString::fromUtf8(c.b), c.mode), c.expected)
            << c.a << " vs " << c.b << " mode " << c.mode;
}

TEST(GridRoutinesTest, SortMovesWholeRowsAndKeepsTheOrderOfEqualTexts)
{
    std::mt19937 rng(7);
    // The fixed seed keeps runs repeatable, and only 12 possible names make many equal keys.
    for (int n : {1, 2, 3, 17, 500}) {
        std::vector<QStringList> rows;
        for (int i = 0; i < n; ++i)
            rows.push_back({QString::number(i + 1), QStringLiteral("f%1.JPG").arg(rng() % 12),
                            QStringLiteral("/d%1/").arg(rng() % 3)});
        auto g = List(rows);
        g->SetCurrentRow(n);
        SortGridByColumn(g.get(), 1, 0);
        std::vector<QStringList> expected = rows;
        // std::stable_sort with the same comparison is the reference, so rows with equal names
        // must keep their first order.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const QStringList &a, const QStringList &b) { return CompareCells(a[1], b[1], 0) < 0; });
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(g->Row(i + 1).mid(0, 3), expected[static_cast<size_t>(i)]) << "n " << n << " row " << i + 1;
        // The current row was the last, and after the sort it is the first.
        EXPECT_EQ(g->CurrentRow(), 1);
    }
    // Dialog positions stay with their files.
    auto g = List({{"1", "c.jpg", "/p/"}, {"2", "a.jpg", "/p/"}, {"3", "B.jpg", "/p/"}});
    SortGridByColumn(g.get(), 1, 0);
    // Column 0 keeps each row's first number: a, B, c come from rows 2, 3, 1.
    EXPECT_EQ(GridColumn(*g, 0), QStringList({"2", "3", "1"}));
    // An empty list stays as it is.
    auto empty = List({});
    SortGridByColumn(empty.get(), 1, 0);
    EXPECT_EQ(empty->RowCount(), 1);
}

TEST(GridRoutinesTest, TenThousandEqualKeysKeepTheirOrder)
{
    std::vector<QStringList> rows;
    for (int i = 0; i < 10000; ++i)
        rows.push_back({QString::number(i + 1), QStringLiteral("x%1.jpg").arg(i), QStringLiteral("/same/")});
    auto g = List(rows);
    // Column 2 is "/same/" everywhere, so every key is equal and nothing may move.
    SortGridByColumn(g.get(), 2, 0);
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(g->Cell(0, i + 1), QString::number(i + 1));
    // A column right of the last one holds no text either.
    SortGridByColumn(g.get(), 5, 0);
    EXPECT_EQ(g->Cell(0, 10000), QStringLiteral("10000"));
}

TEST(GridRoutinesTest, InsertAndDeleteRows)
{
    auto rows5 = [] {
        return List({{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}, {"5", "e"}});
    };
    auto g = rows5();
    // The place 3 + 1 puts the blank row at grid row 3, before c, and the count goes from 6 to 7.
    InsertGridRow(g.get(), 3 + 1);
    EXPECT_EQ(g->RowCount(), 7);
    EXPECT_EQ(GridColumn(*g, 1), QStringList({"a", "b", "", "c", "d", "e"}));
    EXPECT_EQ(g->Cell(0, 3), QString());

    g = rows5();
    g->SetCurrentRow(3);
    // The current row and the selection both name row 3, so the delete removes c.
    g->SetSelection({1, 3, 1, 3});
    DeleteGridRow(g.get());
    EXPECT_EQ(GridColumn(*g, 1), QStringList({"a", "b", "d", "e"}));

    auto one = List({{"1", "only"}});
    one->SetSelection({1, 1, 1, 1});
    DeleteGridRow(one.get());
    EXPECT_EQ(one->RowCount(), 1);
    // Nothing left to delete: the title row stays.
    DeleteGridRow(one.get());
    EXPECT_EQ(one->RowCount(), 1);
    // Out-of-range places change nothing.
    InsertGridRow(one.get(), 0);
    InsertGridRow(one.get(), 3);
    EXPECT_EQ(one->RowCount(), 1);
}
