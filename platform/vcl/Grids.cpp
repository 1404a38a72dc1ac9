#include "Grids.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

#include <algorithm>
#include <cmath>

namespace vcl {

class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(TStringGrid *g) : g_(g) {}

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : g_->rows_; }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : g_->cols_; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        const bool fixed = index.row() < g_->fixedRows_ || index.column() < g_->fixedCols_;
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return g_->Cell(index.column(), index.row());
        case Qt::BackgroundRole:
            if (fixed)
                return QColor(0xF0, 0xF0, 0xF0);
            return {};
        default:
            return {};
        }
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        g_->SetCell(index.column(), index.row(), value.toString());
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        const bool fixed = index.row() < g_->fixedRows_ || index.column() < g_->fixedCols_;
        if (fixed)
            return Qt::ItemIsEnabled;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if ((g_->options_ & goEditing) && !(g_->options_ & goRowSelect))
            f |= Qt::ItemIsEditable;
        return f;
    }

    void Reset() { beginResetModel(); endResetModel(); }
    void BeginInsertRows(int first, int last) { beginInsertRows(QModelIndex(), first, last); }
    void EndInsertRows() { endInsertRows(); }
    void BeginRemoveRows(int first, int last) { beginRemoveRows(QModelIndex(), first, last); }
    void EndRemoveRows() { endRemoveRows(); }
    void CellChanged(int col, int row) { const QModelIndex i = index(row, col); emit dataChanged(i, i); }
    void RowChanged(int row)
    {
        if (g_->cols_ > 0)
            emit dataChanged(index(row, 0), index(row, g_->cols_ - 1));
    }

private:
    TStringGrid *g_;
};

TStringGrid::TStringGrid(TComponent *owner) : TWinControl(owner, new QTableView), model_(nullptr)
{
    auto *v = View();
    model_ = new GridModel(this);
    cells_.resize(static_cast<size_t>(cols_) * rows_);
    widths_.assign(static_cast<size_t>(cols_), 64);
    v->setModel(model_);
    v->horizontalHeader()->hide();
    v->verticalHeader()->hide();
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    v->verticalHeader()->setDefaultSectionSize(rowHeight_);
    v->setWordWrap(false);
    v->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    QObject::connect(v->selectionModel(), &QItemSelectionModel::currentChanged,
                     [this](const QModelIndex &cur, const QModelIndex &) {
                         if (syncing_ || !cur.isValid())
                             return;
                         col_ = cur.column();
                         row_ = cur.row();
                         if (OnClick)
                             Invoke([&] { OnClick(this); });
                     });
    ApplyOptions();
    ApplyColumnWidths();
    SyncCurrent();
}

TStringGrid::~TStringGrid()
{
    auto *v = View();
    if (v)
        v->setModel(nullptr);
    delete model_;
}

QTableView *TStringGrid::View() const
{
    return static_cast<QTableView *>(widget_);
}

std::vector<QWidget *> TStringGrid::InputWidgets() const
{
    return {widget_, View()->viewport()};
}

void TStringGrid::ApplyFont()
{
    TWinControl::ApplyFont();
}

void TStringGrid::Resize(int cols, int rows)
{
    cols = std::max(0, cols);
    rows = std::max(0, rows);
    if (cols == cols_ && cols > 0) {
        // Rows added or taken at the end: the cells of the other rows stay where they are, and
        // the view is told only about the rows that changed. The view moving its current cell
        // meanwhile is no selection of the operator's.
        syncing_ = true;
        if (rows > rows_) {
            model_->BeginInsertRows(rows_, rows - 1);
            cells_.resize(static_cast<size_t>(cols) * rows);
            rows_ = rows;
            model_->EndInsertRows();
        } else if (rows < rows_) {
            model_->BeginRemoveRows(rows, rows_ - 1);
            cells_.resize(static_cast<size_t>(cols) * rows);
            rows_ = rows;
            model_->EndRemoveRows();
        }
        syncing_ = false;
        const int row = std::clamp(row_, std::min(fixedRows_, std::max(0, rows_ - 1)), std::max(0, rows_ - 1));
        if (row != row_ || !View()->selectionModel()->currentIndex().isValid()) {
            row_ = row;
            SyncCurrent();
        }
        return;
    }
    std::vector<QString> cells(static_cast<size_t>(cols) * rows);
    const int c = std::min(cols, cols_), r = std::min(rows, rows_);
    for (int y = 0; y < r; ++y)
        for (int x = 0; x < c; ++x)
            cells[static_cast<size_t>(y) * cols + x] = std::move(cells_[static_cast<size_t>(y) * cols_ + x]);
    cells_.swap(cells);
    cols_ = cols;
    rows_ = rows;
    widths_.resize(static_cast<size_t>(cols), 64);
    model_->Reset();
    ApplyColumnWidths();
    col_ = std::clamp(col_, std::min(fixedCols_, std::max(0, cols_ - 1)), std::max(0, cols_ - 1));
    row_ = std::clamp(row_, std::min(fixedRows_, std::max(0, rows_ - 1)), std::max(0, rows_ - 1));
    SyncCurrent();
}

void TStringGrid::SetColCount(int n)
{
    if (n != cols_)
        Resize(n, rows_);
}

void TStringGrid::SetRowCount(int n)
{
    if (n != rows_)
        Resize(cols_, n);
}

void TStringGrid::SetFixedCols(int n)
{
    fixedCols_ = std::max(0, n);
    model_->Reset();
    ApplyColumnWidths();
    SyncCurrent();
}

void TStringGrid::SetFixedRows(int n)
{
    fixedRows_ = std::max(0, n);
    model_->Reset();
    ApplyColumnWidths();
    SyncCurrent();
}

QString TStringGrid::Cell(int col, int row) const
{
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_)
        return QString();
    return cells_[static_cast<size_t>(row) * cols_ + col];
}

void TStringGrid::SetCell(int col, int row, const QString &text)
{
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_)
        throw Exception(QStringLiteral("Grid index out of range"));
    QString &cell = cells_[static_cast<size_t>(row) * cols_ + col];
    if (cell == text)
        return;
    cell = text;
    model_->CellChanged(col, row);
}

QStringList TStringGrid::Row(int row) const
{
    QStringList out;
    for (int c = 0; c < cols_; ++c)
        out << Cell(c, row);
    return out;
}

void TStringGrid::SetRow(int row, const QStringList &texts)
{
    if (row < 0 || row >= rows_)
        throw Exception(QStringLiteral("Grid index out of range"));
    const int n = std::min(cols_, static_cast<int>(texts.size()));
    for (int c = 0; c < n; ++c)
        cells_[static_cast<size_t>(row) * cols_ + c] = texts[c];
    model_->RowChanged(row);
}

int TStringGrid::ColWidth(int col) const
{
    if (col < 0 || col >= cols_)
        return 0;
    return widths_[static_cast<size_t>(col)];
}

void TStringGrid::SetColWidth(int col, int width)
{
    if (col < 0 || col >= cols_)
        return;
    widths_[static_cast<size_t>(col)] = width;
    View()->setColumnWidth(col, width);
}

void TStringGrid::SetDefaultRowHeight(int h)
{
    rowHeight_ = h;
    View()->verticalHeader()->setDefaultSectionSize(h);
}

void TStringGrid::ApplyColumnWidths()
{
    for (int c = 0; c < cols_; ++c)
        View()->setColumnWidth(c, widths_[static_cast<size_t>(c)]);
}

void TStringGrid::SyncCurrent()
{
    if (cols_ == 0 || rows_ == 0)
        return;
    syncing_ = true;
    const QModelIndex i = model_->index(row_, col_);
    const auto flags = (options_ & goRowSelect) ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                                : QItemSelectionModel::ClearAndSelect;
    if (row_ >= fixedRows_ && col_ >= fixedCols_)
        View()->selectionModel()->setCurrentIndex(i, flags);
    else
        View()->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
    syncing_ = false;
}

void TStringGrid::SetCol(int col)
{
    if (col < 0 || col >= cols_)
        throw Exception(QStringLiteral("Grid index out of range"));
    if (col == col_)
        return;
    col_ = col;
    SyncCurrent();
    if (OnClick)
        Invoke([&] { OnClick(this); });
}

void TStringGrid::SetCurrentRow(int row)
{
    if (row < 0 || row >= rows_)
        throw Exception(QStringLiteral("Grid index out of range"));
    if (row == row_)
        return;
    row_ = row;
    SyncCurrent();
    View()->scrollTo(model_->index(row_, col_));
    if (OnClick)
        Invoke([&] { OnClick(this); });
}

TGridRect TStringGrid::Selection() const
{
    TGridRect r{col_, row_, col_, row_};
    const QItemSelection sel = View()->selectionModel()->selection();
    if (sel.isEmpty())
        return r;
    bool first = true;
    for (const QItemSelectionRange &range : sel) {
        if (first) {
            r = {range.left(), range.top(), range.right(), range.bottom()};
            first = false;
        } else {
            r.Left = std::min(r.Left, range.left());
            r.Top = std::min(r.Top, range.top());
            r.Right = std::max(r.Right, range.right());
            r.Bottom = std::max(r.Bottom, range.bottom());
        }
    }
    if (options_ & goRowSelect) {
        r.Left = fixedCols_;
        r.Right = cols_ - 1;
    }
    return r;
}

void TStringGrid::SetSelection(const TGridRect &r)
{
    if (rows_ == 0 || cols_ == 0)
        return;
    syncing_ = true;
    const QModelIndex tl = model_->index(std::clamp(r.Top, 0, rows_ - 1), std::clamp(r.Left, 0, cols_ - 1));
    const QModelIndex br = model_->index(std::clamp(r.Bottom, 0, rows_ - 1), std::clamp(r.Right, 0, cols_ - 1));
    View()->selectionModel()->select(QItemSelection(tl, br), QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
}

int TStringGrid::TopRow() const
{
    const int r = View()->rowAt(0);
    return r < 0 ? fixedRows_ : std::max(r, fixedRows_);
}

void TStringGrid::SetOptions(int options)
{
    options_ = options;
    ApplyOptions();
}

void TStringGrid::ApplyOptions()
{
    auto *v = View();
    v->setShowGrid((options_ & (goVertLine | goHorzLine)) != 0);
    v->setSelectionBehavior((options_ & goRowSelect) ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    v->setSelectionMode((options_ & goRangeSelect) ? QAbstractItemView::ContiguousSelection
                                                   : QAbstractItemView::SingleSelection);
    v->horizontalHeader()->setSectionResizeMode((options_ & goColSizing) ? QHeaderView::Interactive
                                                                         : QHeaderView::Fixed);
    v->setEditTriggers(((options_ & goEditing) && !(options_ & goRowSelect))
                           ? (QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed)
                           : QAbstractItemView::NoEditTriggers);
}

void TStringGrid::ScaleDesign(double factor)
{
    for (int c = 0; c < cols_; ++c)
        SetColWidth(c, static_cast<int>(std::nearbyint(widths_[static_cast<size_t>(c)] * factor)));
    SetDefaultRowHeight(static_cast<int>(std::nearbyint(rowHeight_ * factor)));
}

void TStringGrid::MouseToCell(int x, int y, int &col, int &row) const
{
    auto *v = View();
    const QPoint p = v->viewport()->mapFrom(v, QPoint(x, y));
    const QModelIndex i = v->indexAt(p);
    if (!i.isValid() || !v->viewport()->rect().contains(p)) {
        col = -1;
        row = -1;
        return;
    }
    col = i.column();
    row = i.row();
}

QRect TStringGrid::CellRect(int col, int row) const
{
    auto *v = View();
    QRect r = v->visualRect(model_->index(row, col));
    if (r.isEmpty())
        return QRect();
    r.translate(v->viewport()->pos());
    return r;
}

} // namespace vcl
