// The string grid: a table of texts with a fixed title row and column, over Qt's table view.
#pragma once

#include "Controls.h"
#include "base/Exception.h"

#include <QRect>
#include <QString>

#include <vector>

class QTableView;

namespace vcl {

class GridModel;
class GridHeader;
class GridCorner;
class GridView;

// Grid options.
enum TGridOption {
    goFixedVertLine = 1, goFixedHorzLine = 2, goVertLine = 4, goHorzLine = 8, goRangeSelect = 16,
    goRowSizing = 32, goColSizing = 64, goEditing = 128, goRowSelect = 256,
};

// Selection rectangle in cells: Left/Right columns, Top/Bottom rows.
struct TGridRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// A grid of texts as the programs use it: cells addressed as (column, row); row 0 and column 0
// are fixed by default. Fixed cells are titles: drawn as such, never scrolled away, never the
// current cell. Only a left press on a data cell, the keyboard within the data cells, or the
// program moves the current cell. Mouse coordinates are the grid's client coordinates, the
// title row and column included; every column and row takes its width or height plus one
// grid line. Cells live in one flat store; the view draws only what is visible.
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
    // 0 or 1: the title column and the title row.
    void SetFixedCols(int n);
    void SetFixedRows(int n);

    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString &text);
    // All texts of one row (ColCount entries).
    QStringList Row(int row) const;
    void SetRow(int row, const QStringList &texts);

    int ColWidth(int col) const;
    // Sets a column's width; a column with a sample stays at least as wide as its sample needs.
    void SetColWidth(int col, int width);
    // What the column usually holds (a name, an 18-digit number, a date): the column is kept
    // wide enough to show it whole in the grid's font, as the font changes, until the operator
    // drags the column's width, which then stays.
    void SetColSample(int col, const QString &sample);
    int RowHeight(int row) const;
    void SetRowHeight(int row, int height);
    int DefaultRowHeight() const { return rowHeight_; }
    // Sets every row to this height.
    void SetDefaultRowHeight(int h);
    int GridLineWidth() const { return 1; }

    // Current cell: always a data cell while the grid has one. Setting a fixed or missing row
    // or column raises an Exception and changes nothing.
    int Col() const { return col_; }
    int CurrentRow() const { return row_; }
    void SetCol(int col);
    void SetCurrentRow(int row);
    // Selected cells (after a range selection the rows from Top to Bottom).
    TGridRect Selection() const;
    // A rectangle whose left or top is negative clears the selection.
    void SetSelection(const TGridRect &r);
    // The first data row and column on show.
    int TopRow() const;
    int LeftCol() const;

    int Options() const { return options_; }
    void SetOptions(int options);
    // bsSingle (a sunken frame, the default) or bsNone.
    void SetBorderStyle(TBorderStyle style);

    // The cell at a point of the grid's client area, or (-1, -1) outside the cells.
    void MouseToCell(int x, int y, int &col, int &row) const;
    void ScaleDesign(double factor) override;
    // Where a cell is drawn, in client coordinates, without its grid line (empty when not on show).
    QRect CellRect(int col, int row) const;

    void SetColor(const QColor &color) override;
    QPoint ClientToScreen(const QPoint &p) const override;

    TNotifyEvent OnClick;       // the current cell changed by the operator
    std::function<void(TObject *, int col, int row, bool &canSelect)> OnSelectCell;

    QTableView *View() const;

protected:
    std::vector<QWidget *> InputWidgets() const override;
    void ApplyFont() override;
    bool FilterEvent(QObject *watched, QEvent *event) override;

private:
    friend class GridModel;
    friend class GridHeader;
    friend class GridCorner;
    friend class GridView;
    void Resize(int cols, int rows);
    void LayoutBeforePaint();
    void ClampCurrent();
    void SyncCurrent();
    void ApplyOptions();
    void ApplyColumnWidths();
    // The width the column's sample needs in the grid's font (0 without one, or once dragged).
    int FittedWidth(int col) const;
    void FitColumns();
    void ApplyHeaders();
    void CurrentMoved(int col, int row);
    void SectionResized(Qt::Orientation orientation, int section, int size);
    QPoint ClientOrigin() const;
    bool InDataCell(const QPoint &client) const;

    GridView *view_;
    GridModel *model_;
    GridHeader *top_;
    GridHeader *left_;
    GridCorner *corner_;
    int cols_ = 5, rows_ = 5, fixedCols_ = 1, fixedRows_ = 1;
    int col_ = 1, row_ = 1;
    int options_ = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
    int rowHeight_ = 24;
    int titleHeight_ = 24;
    std::vector<QString> cells_;
    std::vector<int> widths_;
    std::vector<QString> samples_;
    std::vector<bool> dragged_;
    bool syncing_ = false;
    bool applying_ = false;
    bool layoutPosted_ = false;
    // A left button is down on the grid; a sizing drag ran since that press (its release is no
    // click of the operator's); the press was beside the cells and kept from the view.
    bool pressing_ = false;
    bool sized_ = false;
    bool swallowed_ = false;
};

} // namespace vcl
