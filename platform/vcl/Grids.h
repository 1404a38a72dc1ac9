#pragma once

#include "Controls.h"
#include "Exception.h"

#include <QRect>
#include <QString>

#include <vector>

class QTableView;

namespace vcl {

class GridModel;

// Grid options.
enum TGridOption {
    goFixedVertLine = 1, goFixedHorzLine = 2, goVertLine = 4, goHorzLine = 8, goRangeSelect = 16,
    goRowSizing = 32, goColSizing = 64, goEditing = 128, goRowSelect = 256,
};

// Selection rectangle in cells: Left/Right columns, Top/Bottom rows.
struct TGridRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// A grid of texts with fixed rows and columns, as the programs use it: cells addressed as
// (column, row), row 0 and column 0 fixed by default. Cells live in one flat store; the view
// draws only what is visible, so large grids cost no object per cell.
class TStringGrid : public TWinControl {
public:
    explicit TStringGrid(TComponent *owner);
    ~TStringGrid() override;

    int ColCount() const { return cols_; }
    int RowCount() const { return rows_; }
    void SetColCount(int n);
    void SetRowCount(int n);
    int FixedCols() const { return fixedCols_; }
    int FixedRows() const { return fixedRows_; }
    void SetFixedCols(int n);
    void SetFixedRows(int n);

    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString &text);
    // All texts of one row (ColCount entries).
    QStringList Row(int row) const;
    void SetRow(int row, const QStringList &texts);

    int ColWidth(int col) const;
    void SetColWidth(int col, int width);
    int DefaultRowHeight() const { return rowHeight_; }
    void SetDefaultRowHeight(int h);

    // Current cell.
    int Col() const { return col_; }
    int CurrentRow() const { return row_; }
    void SetCol(int col);
    void SetCurrentRow(int row);
    // Selected cells (after a range selection the rows from Top to Bottom).
    TGridRect Selection() const;
    void SetSelection(const TGridRect &r);
    int TopRow() const;

    int Options() const { return options_; }
    void SetOptions(int options);

    // The cell at a point of the grid, or (-1, -1) outside the cells.
    void MouseToCell(int x, int y, int &col, int &row) const;
    void ScaleDesign(double factor) override;
    // Where a cell is drawn, in the grid's coordinates (empty when not visible).
    QRect CellRect(int col, int row) const;

    TNotifyEvent OnClick;       // the current cell changed by the operator
    std::function<void(TObject *, int col, int row, bool &canSelect)> OnSelectCell;

    QTableView *View() const;

protected:
    std::vector<QWidget *> InputWidgets() const override;
    void ApplyFont() override;

private:
    friend class GridModel;
    void Resize(int cols, int rows);
    void SyncCurrent();
    void ApplyOptions();
    void ApplyColumnWidths();

    GridModel *model_;
    int cols_ = 5, rows_ = 5, fixedCols_ = 1, fixedRows_ = 1;
    int col_ = 1, row_ = 1;
    int options_ = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    int rowHeight_ = 24;
    std::vector<QString> cells_;
    std::vector<int> widths_;
    bool syncing_ = false;
};

} // namespace vcl
