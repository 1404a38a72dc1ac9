// Row routines of the string grids that list files: insert, delete, sort by a column, and
// their title-row sort and right-click menu.
#pragma once

#include "vcl/Grids.h"
#include "vcl/Menus.h"

#include <QString>

#include <vector>

// Adds one row and makes row At - 1 an empty row, moving it and every row below it down by one.
// At outside 1 .. RowCount leaves the grid unchanged.
void InsertGridRow(vcl::TStringGrid *grid, int at);
// Removes the row at the top of the grid's selection, moving the rows below it up by one. The
// fixed rows are never removed.
void DeleteGridRow(vcl::TStringGrid *grid);
// Sorts the rows below the fixed rows by the texts in Column, compared under Mode (see
// CompareCells); whole rows move, rows with equal texts keep their order, and the first data row
// becomes the current row.
void SortGridByColumn(vcl::TStringGrid *grid, int column, int mode);
// Sorts entries Low .. High of Index (row numbers of Grid) so that the texts of Grid in Column at
// those rows ascend under Mode; equal texts keep the order of their row numbers. Reads the grid,
// changes only the array.
void QuickSortRowIndex(vcl::TStringGrid *grid, std::vector<int> &index, int low, int high, int column, int mode);
// 1 when Text1 sorts after Text2, -1 before, 0 equal. Mode 0: text without regard to case in
// Chinese collation order; 1: integers (no integer counts as 0); 2: decimal numbers with "." and
// an optional exponent (no number counts as 0).
int CompareCells(const QString &text1, const QString &text2, int mode);

// The title-row click of a file list: sorts by the column whose title is under the point, found
// wherever the list is scrolled (right of the last column: the column count, a column without
// text). A point below the title row sorts nothing.
void SortByTitleAt(vcl::TStringGrid *grid, int x, int y);
// The right-click of a file list: on a data cell of columns 0 to 2 the cell is kept in col and
// row, becomes the current cell (a title column makes only its row current), the list takes the
// focus and the menu shows at the pointer. Elsewhere nothing changes.
void PopupRowMenu(vcl::TStringGrid *grid, vcl::TPopupMenu *menu, int x, int y, int &col, int &row);

// The roster grids' usual contents, as their columns must show them whole: a three-character
// name in column 1 and an 18-digit identity number in column 3.
void SetRosterSamples(vcl::TStringGrid *grid);
