// Row routines of the string grids that list files: insert, delete, a stable sort by one column,
// and their title-row sort and right-click menu.
#include "GridRoutines.h"

#include <QCollator>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <random>

using namespace vcl;

// Edits and sorts the rows of string grids that list files. Insert and delete shift whole rows by
// one place. The sort copies the data rows aside, orders their row numbers with a randomised
// quicksort that reads each compared text from the grid, and then writes the copies back in that
// order. CompareCells gives the order for text, integer and decimal columns, and the title-click
// and right-click helpers turn mouse coordinates into cells.
void InsertGridRow(TStringGrid *grid, int at)
{
    if (at < 1 || at > grid->RowCount())
        return;
    grid->SetRowCount(grid->RowCount() + 1);
    // Worked case: with 3 rows and At 2, the count becomes 4 and rows 3 and 2 take rows 2 and 1.
    // Row 1 is then emptied, which leaves old row 0, an empty row, then old rows 1 and 2.
    for (int r = grid->RowCount() - 1; r >= at; --r)
        grid->SetRow(r, grid->Row(r - 1));
    grid->SetRow(at - 1, QStringList(grid->ColCount(), QString()));
}

void DeleteGridRow(TStringGrid *grid)
{
    const int t = grid->Selection().Top;
    if (t < grid->FixedRows() || t >= grid->RowCount())
        return;
    for (int r = t + 1; r < grid->RowCount(); ++r)
        grid->SetRow(r - 1, grid->Row(r));
    grid->SetRowCount(grid->RowCount() - 1);
}

namespace {

// A text as an integer, or 0.
int IntegerOf(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // "12.5" and "abc" both fail the conversion, so both sort as 0.
    return ok ? v : 0;
}

// A text as a decimal number with "." and an optional exponent, or 0.
double NumberOf(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // A text that parses as NaN would break the ordering, so it counts as 0 like any text that
    // does not parse; "1e3" gives 1000.
    return ok && !std::isnan(v) ? v : 0.0;
}

template <class T>
int Sign(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

int CompareCells(const QString &text1, const QString &text2, int mode)
{
    switch (mode) {
    case 1:
        return Sign(IntegerOf(text1), IntegerOf(text2));
    case 2:
        return Sign(NumberOf(text1), NumberOf(text2));
    default: {
        // The lists hold Chinese names: pinyin order whatever the session's locale is.
        static QCollator collator = [] {
            QCollator c{QLocale(QLocale::Chinese, QLocale::China)};
            c.setCaseSensitivity(Qt::CaseInsensitive);
            return c;
        }();
        const int r = collator.compare(text1, text2);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    }
}

void QuickSortRowIndex(TStringGrid *grid, std::vector<int> &index, int low, int high, int column, int mode)
{
    // The seed is fixed, so the same rows in the same order are split with the same pivots on
    // every run.
    static std::mt19937 random(20240601u);
    // Entries order by their texts, then by row number: equal texts keep their order.
    auto compare = [&](int rowA, const QString &textA, int rowB, const QString &textB) {
        const int c = CompareCells(textA, textB, mode);
        // Row numbers differ, so no two entries compare equal, and the split keeps equal texts in
        // row order.
        return c != 0 ? c : Sign(rowA, rowB);
    };
    // The smaller side is sorted by recursion, the larger one in this loop: the depth stays
    // logarithmic whatever the keys are.
    while (low < high) {
        const int p = low + std::uniform_int_distribution<int>(0, high - low)(random);
        const int pivot = index[static_cast<size_t>(p)];
        const QString pivotText = grid->Cell(column, pivot);
        // The pivot is lifted out and its slot takes the entry at Low, which leaves a hole at Low
        // that the two scans move back and forth.
        index[static_cast<size_t>(p)] = index[static_cast<size_t>(low)];
        auto at = [&](int i) -> int & { return index[static_cast<size_t>(i)]; };
        auto cmp = [&](int i) { return compare(at(i), grid->Cell(column, at(i)), pivot, pivotText); };
        int i = low, j = high;
        for (;;) {
            while (j > i && cmp(j) >= 0)
                --j;
            if (i >= j)
                break;
            at(i) = at(j); // the hole moves to j
            ++i;
            while (i < j && cmp(i) < 0)
                ++i;
            if (j <= i) {
                i = j;
                break;
            }
            at(j) = at(i); // the hole moves to i
        }
        // The scans meet at i. Every entry left of i orders before the pivot and every entry right
        // of it after, so the pivot lands in its final place.
        at(i) = pivot;
        if (i - low < high - i) {
            QuickSortRowIndex(grid, index, low, i - 1, column, mode);
            low = i + 1;
        } else {
            QuickSortRowIndex(grid, index, i + 1, high, column, mode);
            high = i - 1;
        }
    }
}

void SortGridByColumn(TStringGrid *grid, int column, int mode)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The wait cursor is restored when the function leaves, also when it leaves by an exception.
    struct RestoreCursor {
        ~RestoreCursor() { QGuiApplication::restoreOverrideCursor(); }
    } restore;
    const int first = grid->FixedRows();
    const int rows = grid->RowCount();
    if (rows > first) {
        // The rows are copied first because writing the sorted rows back overwrites rows that are
        // still to be read.
        std::vector<QStringList> snapshot(static_cast<size_t>(rows - first));
        std::vector<int> index(static_cast<size_t>(rows - first));
        for (int r = first; r < rows; ++r) {
            snapshot[static_cast<size_t>(r - first)] = grid->Row(r);
            index[static_cast<size_t>(r - first)] = r;
        }
        QuickSortRowIndex(grid, index, 0, rows - first - 1, column, mode);
        for (int k = 0; k < rows - first; ++k)
            grid->SetRow(first + k, snapshot[static_cast<size_t>(index[static_cast<size_t>(k)] - first)]);
        grid->SetCurrentRow(first);
    }
}

void SortByTitleAt(TStringGrid *grid, int x, int y)
{
    if (y > grid->RowHeight(0))
        return;
    int col = -1, row = -1;
    grid->MouseToCell(x, y, col, row);
    // A click right of the last column passes the column count, whose cells have no text, so every
    // comparison ties and the rows keep their order.
    SortGridByColumn(grid, col < 0 ? grid->ColCount() : col, 0);
}

void PopupRowMenu(TStringGrid *grid, TPopupMenu *menu, int x, int y, int &col, int &row)
{
    int c = -1, r = -1;
    grid->MouseToCell(x, y, c, r);
    if (c < 0 || c > 2 || r < 1 || r >= grid->RowCount())
        return;
    col = c;
    row = r;
    // The selected column is never a fixed one: a click on column 0, with one fixed column,
    // selects column 1.
    const int current = std::max(c, grid->FixedCols());
    grid->SetCurrentRow(r);
    grid->SetCol(current);
    grid->SetSelection({current, r, current, r});
    grid->SetFocus();
    // The menu takes screen coordinates, so the click point is turned from grid client
    // coordinates.
    const QPoint p = grid->ClientToScreen(QPoint(x, y));
    menu->Popup(p.x(), p.y());
}

void SetRosterSamples(vcl::TStringGrid *grid)
{
    grid->SetColSample(1, QStringLiteral("王小明"));
    grid->SetColSample(3, QStringLiteral("44010320100901123X"));
}
