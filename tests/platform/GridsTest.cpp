#include "vcl/Grids.h"

#include <gtest/gtest.h>

using namespace vcl;

TEST(StringGrid, RowsAddedAndTakenAtTheEndKeepTheOtherCells)
{
    TStringGrid grid(nullptr);
    grid.SetColCount(3);
    grid.SetRowCount(4);
    grid.SetCell(2, 3, QStringLiteral("last"));
    grid.SetCell(1, 1, QStringLiteral("kept"));
    grid.SetCurrentRow(3);

    grid.SetRowCount(2);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cell(1, 1), QStringLiteral("kept"));
    EXPECT_EQ(grid.CurrentRow(), 1); // the current row follows the shrink

    // Rows that come back are empty.
    grid.SetRowCount(5);
    EXPECT_EQ(grid.Cell(2, 3), QString());
    EXPECT_EQ(grid.Cell(1, 1), QStringLiteral("kept"));
    grid.SetCell(2, 4, QStringLiteral("new"));
    EXPECT_EQ(grid.Row(4), (QStringList{QString(), QString(), QStringLiteral("new")}));

    // A change of the column count keeps the cells by position.
    grid.SetColCount(4);
    EXPECT_EQ(grid.Cell(1, 1), QStringLiteral("kept"));
    EXPECT_EQ(grid.Cell(2, 4), QStringLiteral("new"));
    EXPECT_EQ(grid.Cell(3, 4), QString());
}
