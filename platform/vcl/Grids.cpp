// The string grid over Qt's table view: data cells in the view, the title row and column in its
// headers, cell (0, 0) in a corner drawn like a title.
#include "Grids.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>
#include <cmath>

namespace vcl {

namespace {

// The message SetCell, SetRow, SetCol and SetCurrentRow throw when given a cell, row or column
// outside the grid.
const QString kIndexError = QStringLiteral("表格行列号超出范围");

// A cell's text starts this far inside its cell; what does not fit is cut off at the cell's
// edge, with no ellipsis.
constexpr int kTextMargin = 2;

// Clips to the cell, intersected with any clip the painter already has, so a long text is cut at
// the cell's right edge instead of running into the next cell. save/restore keeps the clip and pen
// out of the caller's later drawing. An empty text returns before the painter is touched.
void DrawCellText(QPainter *painter, const QRect &cell, const QString &text, const QColor &colour)
{
    if (text.isEmpty())
        return;
    painter->save();
    painter->setClipRect(cell, Qt::IntersectClip);
    painter->setPen(colour);
    painter->drawText(cell.adjusted(kTextMargin, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      text);
    painter->restore();
}

// Draws a title cell: the style's header face without text, then the text as in a data cell.
void DrawTitleCell(QPainter *painter, QStyleOptionHeader &option, const QWidget *widget)
{
    // The text is copied out and cleared from the option so the style draws only the header face.
    // Drawing it afterwards through DrawCellText gives titles the same margin and clipping as data
    // cells.
    const QString text = option.text;
    option.text.clear();
    // The style leaves an empty clip region behind when the painter had none.
    painter->save();
    widget->style()->drawControl(QStyle::CE_Header, &option, painter, widget);
    painter->restore();
    // A disabled header takes the Disabled group's ButtonText, so a disabled grid greys its titles
    // as it greys its cells.
    const QPalette::ColorGroup group = (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    DrawCellText(painter, option.rect, text, option.palette.color(group, QPalette::ButtonText));
}

// Data cells: the style's cell face (selection, focus) without text, then the text. The current
// cell of a grid that has the keyboard shows its focus frame, not the selection colour, unless
// whole rows are selected; with no cell selected it shows neither.
class GridCellDelegate : public QStyledItemDelegate {
public:
    // options_ points at the grid's live option bits rather than holding a copy, so a later
    // SetOptions that turns goRowSelect on or off changes painting at the next repaint.
    GridCellDelegate(const int *options, QObject *parent) : QStyledItemDelegate(parent), options_(options) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // The focused current cell, outside row selection, has two cases. If it is selected, the
        // selected state is dropped and only the focus frame shows. If it is not selected, the
        // focus state is dropped and nothing shows. In row-select mode the whole row keeps its
        // highlight.
        if ((opt.state & QStyle::State_HasFocus) && !(*options_ & goRowSelect)) {
            // A current cell outside the selection (the program cleared it) shows nothing.
            if (opt.state & QStyle::State_Selected)
                opt.state &= ~QStyle::State_Selected;
            else
                opt.state &= ~QStyle::State_HasFocus;
        }
        const QString text = opt.text;
        opt.text.clear();
        const QWidget *widget = opt.widget;
        // An option with no widget gets no face drawn, only its text.
        QStyle *style = widget ? widget->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        // A disabled cell uses Disabled and an enabled cell in an inactive window uses Inactive.
        // The constructor copies the active highlight colours into the Inactive group, so a
        // selected row keeps its colours when the window loses activation.
        QPalette::ColorGroup group = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
            group = QPalette::Inactive;
        const QColor colour =
            opt.palette.color(group, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text);
        DrawCellText(painter, opt.rect, text, colour);
    }

private:
    const int *options_;
};

} // namespace

// The data cells (rows and columns after the fixed ones) as a table model; the fixed cells are
// the header data.
class GridModel : public QAbstractTableModel {
public:
    // Holds only a pointer to the grid and reads its counts and cells_ on every call. Each change
    // to rows_, cols_ or the fixed counts must therefore be bracketed by the Begin/End calls
    // below.
    explicit GridModel(TStringGrid *g) : g_(g) {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // Model rows are the grid rows after the fixed ones: rows_ 5 with fixedRows_ 1 gives 4.
        // max(0) covers a grid with no more rows than fixed rows. A valid parent gets 0 because
        // the table is flat.
        return parent.isValid() ? 0 : std::max(0, g_->rows_ - g_->fixedRows_);
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : std::max(0, g_->cols_ - g_->fixedCols_);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        // Model index (r, c) is grid cell (c + fixedCols_, r + fixedRows_); Cell takes the column
        // first. With one fixed row and one fixed column, model (0, 0) is grid cell (1, 1).
        return g_->Cell(index.column() + g_->fixedCols_, index.row() + g_->fixedRows_);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Every section is left-aligned and vertically centred, matching what paintSection sets.
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        if (role != Qt::DisplayRole)
            return {};
        // Horizontal section s shows row 0 of column s + fixedCols_. Without a fixed row the text
        // is empty, and ApplyHeaders hides that header.
        if (orientation == Qt::Horizontal)
            return g_->fixedRows_ > 0 ? g_->Cell(section + g_->fixedCols_, 0) : QString();
        return g_->fixedCols_ > 0 ? g_->Cell(0, section + g_->fixedRows_) : QString();
    }

    // Writes through SetCell. SetCell returns early on unchanged text and otherwise notifies
    // through CellChanged. This returns true in both cases.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        g_->SetCell(index.column() + g_->fixedCols_, index.row() + g_->fixedRows_, value.toString());
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // A cell is editable only with goEditing and without goRowSelect. This is the same rule
        // ApplyOptions uses for the edit triggers.
        if ((g_->options_ & goEditing) && !(g_->options_ & goRowSelect))
            f |= Qt::ItemIsEditable;
        return f;
    }

    // These wrappers expose the model's protected reset and row notifications to TStringGrid,
    // which is where the counts they bracket are changed.
    void BeginReset() { beginResetModel(); }
    void EndReset() { endResetModel(); }
    void BeginInsertRows(int first, int last) { beginInsertRows(QModelIndex(), first, last); }
    void EndInsertRows() { endInsertRows(); }
    void BeginRemoveRows(int first, int last) { beginRemoveRows(QModelIndex(), first, last); }
    void EndRemoveRows() { endRemoveRows(); }

    // A cell of the grid changed (fixed or not).
    void CellChanged(int col, int row);
    // Every cell of one row changed.
    void RowChanged(int row);

private:
    TStringGrid *g_;
};

// A header that is exactly as thick as the fixed row or column it shows, whatever its font.
class GridHeader : public QHeaderView {
public:
    // Sections cannot be clicked or reordered. The minimum size of 1 lets a row or column be sized
    // down to a pixel. Header text is cut off, not elided, like cell text.
    GridHeader(Qt::Orientation orientation, TStringGrid *g) : QHeaderView(orientation), g_(g)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
        setSectionsMovable(false);
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        setMinimumSectionSize(1);
        setTextElideMode(Qt::ElideNone);
    }

    // The top header is as tall as row 0 plus one grid line, and the left header as wide as column
    // 0 plus one grid line. A title height of 20 with a grid line of 1 gives 21. A null g_,
    // cleared by the grid's destructor, falls back to Qt's own hint.
    QSize sizeHint() const override
    {
        if (!g_)
            return QHeaderView::sizeHint();
        const int extent = orientation() == Qt::Horizontal ? g_->RowHeight(0) + g_->GridLineWidth()
                                                           : g_->ColWidth(0) + g_->GridLineWidth();
        return QSize(extent, extent);
    }

    TStringGrid *g_;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        if (!rect.isValid())
            return;
        // The section option is built here so that the text comes from the model's header data and
        // is drawn unelided through DrawTitleCell.
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = rect;
        option.section = logicalIndex;
        option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option.text = model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString()
                              : QString();
        const int visual = visualIndex(logicalIndex);
        const int last = count() - 1;
        // The style is told which edges to draw. A single section is OnlyOneSection; otherwise the
        // first visual section is Beginning, the last is End and the rest are Middle.
        option.position = count() == 1 ? QStyleOptionHeader::OnlyOneSection
                          : visual == 0 ? QStyleOptionHeader::Beginning
                          : visual == last ? QStyleOptionHeader::End
                                           : QStyleOptionHeader::Middle;
        if (!isEnabled())
            option.state &= ~QStyle::State_Enabled;
        DrawTitleCell(painter, option, this);
    }
};

// Cell (0, 0) when the grid has both a fixed row and a fixed column: drawn as a title; its right
// and bottom edges size column 0 and row 0 when the options allow.
class GridCorner : public QWidget {
public:
    // A child of the view that GridView::updateGeometries places and raises. The grid's destructor
    // clears g_, so late paints and mouse events no longer reach the grid.
    GridCorner(TStringGrid *g, QWidget *parent) : QWidget(parent), g_(g) {}

    TStringGrid *g_;

protected:
    enum Drag { None, Width, Height };

    // The grip band is the style's header grip margin, at least 2 pixels wide. The width band is
    // tested first, so in the bottom-right square where both bands meet, with both sizing options
    // set, a drag sizes the column.
    Drag GripAt(const QPoint &p) const
    {
        if (!g_)
            return None;
        const int grip = std::max(2, style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this));
        if ((g_->options_ & goColSizing) && p.x() >= width() - grip)
            return Width;
        if ((g_->options_ & goRowSizing) && p.y() >= height() - grip)
            return Height;
        return None;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QStyleOptionHeader option;
        option.initFrom(this);
        option.rect = rect();
        option.orientation = Qt::Horizontal;
        option.position = QStyleOptionHeader::OnlyOneSection;
        option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option.text = g_ ? g_->Cell(0, 0) : QString();
        DrawTitleCell(&painter, option, this);
    }

    void mousePressEvent(QMouseEvent *e) override
    {
        // Only a left press can start a drag. The grip is chosen at press time, so the drag
        // continues after the mouse leaves the band, until release.
        drag_ = e->button() == Qt::LeftButton ? GripAt(e->position().toPoint()) : None;
    }

    void mouseMoveEvent(QMouseEvent *e) override
    {
        const QPoint p = e->position().toPoint();
        // The corner starts where cell (0, 0) starts, so the mouse's local x or y is the new width
        // or height. A width may reach 0; a height is kept at least 1.
        if (drag_ != None && g_ && (e->buttons() & Qt::LeftButton)) {
            if (drag_ == Width) {
                // Marking column 0 as dragged makes FittedWidth return 0 for it, so SetColWidth
                // keeps a dragged width narrower than the sample instead of raising it back.
                g_->dragged_[0] = true;
                g_->SetColWidth(0, std::max(0, p.x()));
            } else {
                g_->SetRowHeight(0, std::max(1, p.y()));
            }
            // Tells FilterEvent that the coming left release ends a sizing drag and must not count
            // as a click. The press that the filter saw first had reset sized_.
            g_->sized_ = true;
            return;
        }
        // With no drag under way, the cursor shows which border can be dragged, and the normal
        // cursor returns elsewhere.
        switch (GripAt(p)) {
        case Width: setCursor(Qt::SplitHCursor); break;
        case Height: setCursor(Qt::SplitVCursor); break;
        case None: unsetCursor(); break;
        }
    }

    void mouseReleaseEvent(QMouseEvent *) override { drag_ = None; }

private:
    Drag drag_ = None;
};

// The table view: no search by typed letters (only the arrow and paging keys move the current
// cell), Home and End to the first and last row when whole rows are selected, and the corner
// kept over the two headers.
class GridView : public QTableView {
public:
    // Set by the grid's constructor and cleared by its destructor. While they are null, moveCursor
    // and updateGeometries behave like the plain table view.
    TStringGrid *g_ = nullptr;
    GridCorner *corner_ = nullptr;

    void keyboardSearch(const QString &) override {}
    // Exposes the protected updateGeometries. The grid calls it after changing a header's size
    // hint, a header's visibility or the frame, so that the headers, viewport and corner are
    // placed again.
    void Relayout() { updateGeometries(); }
    // Runs the layout the view has scheduled for its timer, if any.
    void LayoutNow() { executeDelayedItemsLayout(); }

protected:
    // In row-select mode Home and End go to the first or last data row, keeping the current
    // column, or column 0 when there is none. With no data rows they return an invalid index and
    // nothing moves.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        if (g_ && (g_->options_ & goRowSelect) && (action == MoveHome || action == MoveEnd)) {
            const int rows = model()->rowCount();
            if (rows == 0)
                return {};
            const int col = currentIndex().isValid() ? currentIndex().column() : 0;
            return model()->index(action == MoveHome ? 0 : rows - 1, col);
        }
        return QTableView::moveCursor(action, modifiers);
    }

    void updateGeometries() override
    {
        QTableView::updateGeometries();
        if (!corner_)
            return;
        // The corner shows only when both headers show, that is, with a fixed row and a fixed
        // column. It covers the square where they meet and is raised above the headers the base
        // call has just placed.
        const bool both = !horizontalHeader()->isHidden() && !verticalHeader()->isHidden();
        corner_->setHidden(!both);
        if (both) {
            corner_->setGeometry(verticalHeader()->x(), horizontalHeader()->y(), verticalHeader()->width(),
                                 horizontalHeader()->height());
            corner_->raise();
        }
    }
};

// Routed by region, with fc = fr = 1 as the example. Cell (0, 0) repaints the corner. Cell (3, 0)
// updates horizontal section 2. Cell (0, 3) updates vertical section 2. Cell (3, 3) emits
// dataChanged for model (2, 2).
void GridModel::CellChanged(int col, int row)
{
    const int fc = g_->fixedCols_, fr = g_->fixedRows_;
    if (row < fr && col < fc)
        g_->corner_->update();
    else if (row < fr)
        emit headerDataChanged(Qt::Horizontal, col - fc, col - fc);
    else if (col < fc)
        emit headerDataChanged(Qt::Vertical, row - fr, row - fr);
    else {
        const QModelIndex i = index(row - fr, col - fc);
        emit dataChanged(i, i);
    }
}

// A fixed row repaints the corner and every horizontal section. A data row updates its vertical
// section when there is a fixed column, and all its model cells in one dataChanged. The cols > 0
// tests avoid ranges that end at -1.
void GridModel::RowChanged(int row)
{
    const int fc = g_->fixedCols_, fr = g_->fixedRows_;
    const int cols = columnCount();
    if (row < fr) {
        g_->corner_->update();
        if (cols > 0)
            emit headerDataChanged(Qt::Horizontal, 0, cols - 1);
        return;
    }
    if (fc > 0)
        emit headerDataChanged(Qt::Vertical, row - fr, row - fr);
    if (cols > 0)
        emit dataChanged(index(row - fr, 0), index(row - fr, cols - 1));
}

// ---------------------------------------------------------------------------------------------
TStringGrid::TStringGrid(TComponent *owner) : TWinControl(owner, new GridView)
{
    // The view was created in the base constructor call, so it is recovered from widget_. The
    // headers are installed and the corner is created before the model is set.
    view_ = static_cast<GridView *>(widget_);
    view_->g_ = this;
    model_ = new GridModel(this);
    top_ = new GridHeader(Qt::Horizontal, this);
    left_ = new GridHeader(Qt::Vertical, this);
    view_->setHorizontalHeader(top_);
    view_->setVerticalHeader(left_);
    corner_ = new GridCorner(this, view_);
    view_->corner_ = corner_;
    view_->setCornerButtonEnabled(false);

    // Storage is sized from the initial cols_ and rows_ in row-major order. Columns start 64
    // pixels wide with no sample and not dragged; the top header's default below uses the same 64.
    cells_.resize(static_cast<size_t>(cols_) * rows_);
    widths_.assign(static_cast<size_t>(cols_), 64);
    samples_.assign(static_cast<size_t>(cols_), QString());
    dragged_.assign(static_cast<size_t>(cols_), false);
    // setModel creates the selection model, so it must come before the currentChanged connection
    // below, which connects to view_->selectionModel().
    view_->setModel(model_);
    view_->setItemDelegate(new GridCellDelegate(&options_, view_));
    view_->setTextElideMode(Qt::ElideNone);
    view_->setWordWrap(false);
    // With tab navigation off, Tab leaves the grid instead of moving between cells.
    view_->setTabKeyNavigation(false);
    // Every header section is the content size plus GridLineWidth(); RowHeight and the width
    // bookkeeping subtract it back.
    left_->setDefaultSectionSize(rowHeight_ + GridLineWidth());
    top_->setDefaultSectionSize(64 + GridLineWidth());

    // The current row stays marked when the focus is elsewhere: it is the current student.
    QPalette p = view_->palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    view_->setPalette(p);

    // Reports only moves the operator makes. SyncCurrent, SetSelection and Resize set syncing_
    // around their own changes, so those changes never reach CurrentMoved or OnClick. An invalid
    // current index is ignored.
    QObject::connect(view_->selectionModel(), &QItemSelectionModel::currentChanged,
                     [this](const QModelIndex &cur, const QModelIndex &) {
                         if (syncing_ || !cur.isValid())
                             return;
                         CurrentMoved(cur.column() + fixedCols_, cur.row() + fixedRows_);
                     });
    // Both headers' size changes feed SectionResized, which ignores those the grid makes itself
    // while applying_ is set.
    QObject::connect(top_, &QHeaderView::sectionResized,
                     [this](int section, int, int size) { SectionResized(Qt::Horizontal, section, size); });
    QObject::connect(left_, &QHeaderView::sectionResized,
                     [this](int section, int, int size) { SectionResized(Qt::Vertical, section, size); });
    // Pushes the initial fixed counts, options and widths into the view, then makes the initial
    // current cell the view's current index.
    ApplyHeaders();
    ApplyOptions();
    ApplyColumnWidths();
    SyncCurrent();
}

// Back-pointers are cleared first, so a paint, size hint or layout that runs while the widgets go
// away does not reach the grid. The model was created without a Qt parent, so the view is detached
// from it before the grid deletes it.
TStringGrid::~TStringGrid()
{
    top_->g_ = nullptr;
    left_->g_ = nullptr;
    corner_->g_ = nullptr;
    view_->g_ = nullptr;
    view_->corner_ = nullptr;
    view_->setModel(nullptr);
    delete model_;
}

QTableView *TStringGrid::View() const
{
    return view_;
}

// The frame, the cells' viewport, both header viewports and the corner. A mouse event on any part
// of the grid therefore reaches FilterEvent.
std::vector<QWidget *> TStringGrid::InputWidgets() const
{
    return {widget_, view_->viewport(), top_->viewport(), left_->viewport(), corner_};
}

// Grid client coordinates are measured from inside the view's frame. MouseToCell, CellRect and the
// mouse handlers all subtract this origin, so the frame's width does not shift them.
QPoint TStringGrid::ClientOrigin() const
{
    return view_->contentsRect().topLeft();
}

QPoint TStringGrid::ClientToScreen(const QPoint &p) const
{
    return widget_->mapToGlobal(p + ClientOrigin());
}

// Only Base, the role behind the cells, is changed. The Color() getter reports color_.
void TStringGrid::SetColor(const QColor &color)
{
    color_ = color;
    QPalette p = view_->palette();
    p.setColor(QPalette::Base, color);
    view_->setPalette(p);
}

// Any style other than bsNone gives a styled panel. The frame width moves the viewport and
// headers, hence Relayout.
void TStringGrid::SetBorderStyle(TBorderStyle style)
{
    view_->setFrameShape(style == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
    view_->Relayout();
}

// ---------------------------------------------------------------------------------------------
// Cells and sizes

void TStringGrid::Resize(int cols, int rows)
{
    // Negative counts are taken as 0.
    cols = std::max(0, cols);
    rows = std::max(0, rows);
    // Fast path: the column count is unchanged and nonzero, and both the old and new row counts
    // cover the fixed rows. Cells are row-major with cols_ per row, so resizing the vector keeps
    // every existing row in place. For example, 3 columns going from 5 to 7 rows with 1 fixed row
    // gives oldData 4 and newData 6, inserts model rows 4..5 and grows the vector from 15 to 21.
    if (cols == cols_ && cols > 0 && rows_ >= fixedRows_ && rows >= fixedRows_) {
        // Rows added or taken at the end: the cells of the other rows stay where they are, and
        // the view is told only about the rows that changed. The view moving its current cell
        // meanwhile is no selection of the operator's.
        const int oldData = rows_ - fixedRows_, newData = rows - fixedRows_;
        syncing_ = true;
        if (newData > oldData) {
            model_->BeginInsertRows(oldData, newData - 1);
            cells_.resize(static_cast<size_t>(cols) * rows);
            rows_ = rows;
            model_->EndInsertRows();
        } else if (newData < oldData) {
            model_->BeginRemoveRows(newData, oldData - 1);
            cells_.resize(static_cast<size_t>(cols) * rows);
            rows_ = rows;
            model_->EndRemoveRows();
        }
        syncing_ = false;
        // The layout is posted, the current row is pulled back into range, and the view is synced
        // only if that row moved or its current index was lost with removed rows. No OnClick
        // fires.
        LayoutBeforePaint();
        const int row = row_;
        ClampCurrent();
        if (row != row_ || !view_->selectionModel()->currentIndex().isValid())
            SyncCurrent();
        return;
    }
    // Slow path: a new row-major vector is built with the new stride, and only the overlap of the
    // old and new sizes moves across. For example, 3x2 to 2x4 moves the first two columns of both
    // rows and leaves the other cells empty.
    std::vector<QString> cells(static_cast<size_t>(cols) * rows);
    const int c = std::min(cols, cols_), r = std::min(rows, rows_);
    for (int y = 0; y < r; ++y)
        for (int x = 0; x < c; ++x)
            cells[static_cast<size_t>(y) * cols + x] = std::move(cells_[static_cast<size_t>(y) * cols_ + x]);
    // The headers rebuild their sections meanwhile: no size of theirs is the program's.
    applying_ = true;
    model_->BeginReset();
    cells_.swap(cells);
    cols_ = cols;
    rows_ = rows;
    // New columns get width 64, no sample and not dragged. Shrinking drops the trailing entries.
    widths_.resize(static_cast<size_t>(cols), 64);
    samples_.resize(static_cast<size_t>(cols));
    dragged_.resize(static_cast<size_t>(cols), false);
    model_->EndReset();
    applying_ = false;
    // After the reset, widths_ is pushed to the view again, and the current cell is clamped and
    // re-synced into the new shape.
    ApplyColumnWidths();
    ClampCurrent();
    SyncCurrent();
}

void TStringGrid::LayoutBeforePaint()
{
    // The view lays out its new rows on a timer and shows or hides its scroll bars in a queued
    // call, both after the paint that is already due: a scroll bar that appears then makes it
    // paint every cell a second time. A posted call comes before the paint, and one call serves
    // every row change made until then.
    if (layoutPosted_)
        return;
    // layoutPosted_ stays set until the posted call runs, so any number of row changes before then
    // post a single call. With view_ as the context, the call is dropped if the view is gone.
    // sendPostedEvents then delivers the view's own queued calls at once, before the paint.
    layoutPosted_ = true;
    QMetaObject::invokeMethod(
        view_,
        [this] {
            layoutPosted_ = false;
            view_->LayoutNow();
            QCoreApplication::sendPostedEvents(view_, QEvent::MetaCall);
        },
        Qt::QueuedConnection);
}

void TStringGrid::SetColCount(int n)
{
    // An equal count costs nothing; any other count goes through Resize.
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
    // Only 0 or 1 is accepted because the fixed column is drawn by the single vertical header,
    // whose text is always column 0.
    if (n < 0 || n > 1)
        throw Exception(QStringLiteral("表格只能有一列固定列"));
    // Changing the fixed count shifts every model column index, so it is done inside a reset.
    // applying_ keeps the headers' rebuilt sections from being recorded as operator sizes.
    applying_ = true;
    model_->BeginReset();
    fixedCols_ = n;
    model_->EndReset();
    applying_ = false;
    ApplyHeaders();
    ApplyColumnWidths();
    ClampCurrent();
    SyncCurrent();
}

void TStringGrid::SetFixedRows(int n)
{
    if (n < 0 || n > 1)
        throw Exception(QStringLiteral("表格只能有一行固定行"));
    applying_ = true;
    model_->BeginReset();
    fixedRows_ = n;
    model_->EndReset();
    applying_ = false;
    ApplyHeaders();
    ApplyColumnWidths();
    ClampCurrent();
    SyncCurrent();
}

QString TStringGrid::Cell(int col, int row) const
{
    // Out-of-range reads return an empty string instead of throwing as SetCell does. Row() and the
    // header lookups rely on this.
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_)
        return QString();
    return cells_[static_cast<size_t>(row) * cols_ + col];
}

void TStringGrid::SetCell(int col, int row, const QString &text)
{
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_)
        throw Exception(kIndexError);
    QString &cell = cells_[static_cast<size_t>(row) * cols_ + col];
    // Unchanged text returns before any notification, so writing the same value again does not
    // repaint.
    if (cell == text)
        return;
    cell = text;
    model_->CellChanged(col, row);
}

// Always returns cols_ strings; for an out-of-range row they are all empty.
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
        throw Exception(kIndexError);
    // Extra texts are ignored and cells beyond the given texts keep their value. The row is
    // notified once as a whole, without comparing old values.
    const int n = std::min(cols_, static_cast<int>(texts.size()));
    for (int c = 0; c < n; ++c)
        cells_[static_cast<size_t>(row) * cols_ + c] = texts[c];
    model_->RowChanged(row);
}

int TStringGrid::ColWidth(int col) const
{
    // The content width, without the grid line; 0 outside the grid.
    if (col < 0 || col >= cols_)
        return 0;
    return widths_[static_cast<size_t>(col)];
}

void TStringGrid::SetColWidth(int col, int width)
{
    if (col < 0 || col >= cols_)
        return;
    // The width never goes below the sample's fitted width: a 40-pixel sample forces at least 44.
    // A fixed column lives only in widths_ and the left header's size hint, hence the geometry
    // update and Relayout. A data column goes to the view under applying_.
    width = std::max(width, FittedWidth(col));
    widths_[static_cast<size_t>(col)] = width;
    if (col < fixedCols_) {
        left_->updateGeometry();
        view_->Relayout();
        return;
    }
    applying_ = true;
    view_->setColumnWidth(col - fixedCols_, width + GridLineWidth());
    applying_ = false;
}

int TStringGrid::RowHeight(int row) const
{
    if (row < 0 || row >= rows_)
        return 0;
    // A fixed row's height is titleHeight_. A data row is read back from its vertical section, so
    // a row the operator dragged reports its dragged height.
    if (row < fixedRows_)
        return titleHeight_;
    return left_->sectionSize(row - fixedRows_) - GridLineWidth();
}

void TStringGrid::SetRowHeight(int row, int height)
{
    if (row < 0 || row >= rows_)
        return;
    // Negative heights become 0. A fixed row's height is shown through the top header's size hint.
    height = std::max(0, height);
    if (row < fixedRows_) {
        titleHeight_ = height;
        top_->updateGeometry();
        view_->Relayout();
        return;
    }
    applying_ = true;
    left_->resizeSection(row - fixedRows_, height + GridLineWidth());
    applying_ = false;
}

void TStringGrid::SetDefaultRowHeight(int h)
{
    // This also resets the title height and every existing data row, overwriting any size set by
    // the program or the operator. The default section size covers rows added later.
    rowHeight_ = std::max(0, h);
    titleHeight_ = rowHeight_;
    applying_ = true;
    left_->setDefaultSectionSize(rowHeight_ + GridLineWidth());
    for (int r = 0; r < left_->count(); ++r)
        left_->resizeSection(r, rowHeight_ + GridLineWidth());
    applying_ = false;
    top_->updateGeometry();
    view_->Relayout();
}

void TStringGrid::SetColSample(int col, const QString &sample)
{
    if (col < 0 || col >= cols_)
        return;
    samples_[static_cast<size_t>(col)] = sample;
    // Re-applying the current width widens the column now if the new sample needs it; it never
    // narrows the column.
    SetColWidth(col, ColWidth(col));
}

int TStringGrid::FittedWidth(int col) const
{
    const QString &sample = samples_[static_cast<size_t>(col)];
    // 0, which places no limit, when there is no sample or the operator dragged the column.
    // Otherwise it is the sample's advance in the view's font plus the margin on both sides.
    if (sample.isEmpty() || dragged_[static_cast<size_t>(col)])
        return 0;
    return QFontMetrics(view_->font()).horizontalAdvance(sample) + 2 * kTextMargin;
}

void TStringGrid::FitColumns()
{
    // Only columns narrower than their sample are touched, and SetColWidth raises them to fit.
    for (int c = 0; c < cols_; ++c)
        if (FittedWidth(c) > widths_[static_cast<size_t>(c)])
            SetColWidth(c, widths_[static_cast<size_t>(c)]);
}

void TStringGrid::ApplyFont()
{
    TWinControl::ApplyFont();
    // A new font can make samples wider; FitColumns measures them with the view's font.
    FitColumns();
}

void TStringGrid::ApplyColumnWidths()
{
    applying_ = true;
    // Data columns get their content width plus one grid line. A fixed column's width reaches the
    // screen only through the left header's size hint.
    for (int c = fixedCols_; c < cols_; ++c)
        view_->setColumnWidth(c - fixedCols_, widths_[static_cast<size_t>(c)] + GridLineWidth());
    applying_ = false;
    left_->updateGeometry();
    view_->Relayout();
}

void TStringGrid::ApplyHeaders()
{
    // Hiding a header when there is no fixed row or column; Relayout also shows or hides the
    // corner.
    top_->setHidden(fixedRows_ == 0);
    left_->setHidden(fixedCols_ == 0);
    view_->Relayout();
}

void TStringGrid::SectionResized(Qt::Orientation orientation, int section, int size)
{
    // Sizes the grid applies itself are skipped. A horizontal section's size, less one grid line,
    // becomes the column width. During a press the column is marked dragged, so its sample no
    // longer widens it. Vertical sections need no copy because RowHeight reads the header.
    if (applying_)
        return;
    if (orientation == Qt::Horizontal) {
        const int col = section + fixedCols_;
        if (col < cols_) {
            widths_[static_cast<size_t>(col)] = std::max(0, size - GridLineWidth());
            if (pressing_)
                dragged_[static_cast<size_t>(col)] = true;
        }
    }
    // Any section resize during a press means the coming release ends a sizing drag.
    if (pressing_)
        sized_ = true;
}

void TStringGrid::ScaleDesign(double factor)
{
    // Each width is scaled and rounded to nearest, for example 64 x 1.5 = 96. The title height is
    // read before SetDefaultRowHeight overwrites it, then set back scaled.
    for (int c = 0; c < cols_; ++c)
        SetColWidth(c, static_cast<int>(std::nearbyint(widths_[static_cast<size_t>(c)] * factor)));
    FitColumns();
    const int title = static_cast<int>(std::nearbyint(titleHeight_ * factor));
    SetDefaultRowHeight(static_cast<int>(std::nearbyint(rowHeight_ * factor)));
    if (fixedRows_ > 0)
        SetRowHeight(0, title);
}

// ---------------------------------------------------------------------------------------------
// Current cell and selection

void TStringGrid::ClampCurrent()
{
    // row_ is kept within [fixedRows_, rows_ - 1], and col_ likewise. With no data rows the upper
    // bound becomes fixedRows_: with 1 row and 1 fixed row, row_ becomes 1.
    row_ = std::clamp(row_, fixedRows_, std::max(fixedRows_, rows_ - 1));
    col_ = std::clamp(col_, fixedCols_, std::max(fixedCols_, cols_ - 1));
}

void TStringGrid::SyncCurrent()
{
    // With no data cell there is nothing to sync. Otherwise the current index and selection are
    // set together; ClearAndSelect drops any earlier range, and row-select mode selects the whole
    // row.
    if (rows_ <= fixedRows_ || cols_ <= fixedCols_)
        return;
    syncing_ = true;
    const QModelIndex i = model_->index(row_ - fixedRows_, col_ - fixedCols_);
    const auto flags = (options_ & goRowSelect) ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                                : QItemSelectionModel::ClearAndSelect;
    view_->selectionModel()->setCurrentIndex(i, flags);
    syncing_ = false;
}

void TStringGrid::CurrentMoved(int col, int row)
{
    // Runs only for the operator's moves. OnClick goes through Invoke, so a handler's exception
    // ends in the error box instead of leaving the signal.
    col_ = col;
    row_ = row;
    if (OnClick)
        Invoke([&] { OnClick(this); });
}

void TStringGrid::SetCol(int col)
{
    // Fixed columns cannot be current. An unchanged column returns without OnClick; a changed one
    // fires OnClick as an operator move does.
    if (col < fixedCols_ || col >= cols_)
        throw Exception(kIndexError);
    if (col == col_)
        return;
    col_ = col;
    SyncCurrent();
    if (OnClick)
        Invoke([&] { OnClick(this); });
}

void TStringGrid::SetCurrentRow(int row)
{
    if (row < fixedRows_ || row >= rows_)
        throw Exception(kIndexError);
    if (row == row_)
        return;
    row_ = row;
    SyncCurrent();
    // Unlike SetCol, this scrolls the new row into view.
    if (col_ < cols_)
        view_->scrollTo(model_->index(row_ - fixedRows_, std::max(0, col_ - fixedCols_)));
    if (OnClick)
        Invoke([&] { OnClick(this); });
}

TGridRect TStringGrid::Selection() const
{
    // With no selection range, the current cell alone. Otherwise it is the bounding box of every
    // range in grid coordinates: with one fixed row and column, model rows 2..3 and columns 0..1
    // give Top 3, Bottom 4, Left 1, Right 2.
    TGridRect r{col_, row_, col_, row_};
    const QItemSelection sel = view_->selectionModel()->selection();
    bool first = true;
    for (const QItemSelectionRange &range : sel) {
        const TGridRect g{range.left() + fixedCols_, range.top() + fixedRows_, range.right() + fixedCols_,
                          range.bottom() + fixedRows_};
        if (first) {
            r = g;
            first = false;
        } else {
            r.Left = std::min(r.Left, g.Left);
            r.Top = std::min(r.Top, g.Top);
            r.Right = std::max(r.Right, g.Right);
            r.Bottom = std::max(r.Bottom, g.Bottom);
        }
    }
    // Row selection always spans every data column.
    if (options_ & goRowSelect) {
        r.Left = fixedCols_;
        r.Right = cols_ - 1;
    }
    return r;
}

void TStringGrid::SetSelection(const TGridRect &r)
{
    if (rows_ <= fixedRows_ || cols_ <= fixedCols_)
        return;
    // A rectangle before the first cell selects nothing: no cell is drawn selected.
    if (r.Left < 0 || r.Top < 0) {
        view_->selectionModel()->clearSelection();
        return;
    }
    // Each edge is clamped into the data cells and turned into a model index. For example, with
    // rows 5 and fixedRows 1, Top 0 gives model row 0 and Bottom 9 gives model row 3. The current
    // cell does not move.
    auto row = [&](int v) { return std::clamp(v, fixedRows_, rows_ - 1) - fixedRows_; };
    auto col = [&](int v) { return std::clamp(v, fixedCols_, cols_ - 1) - fixedCols_; };
    syncing_ = true;
    const QModelIndex tl = model_->index(row(r.Top), col(r.Left));
    const QModelIndex br = model_->index(row(r.Bottom), col(r.Right));
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    if (options_ & goRowSelect)
        flags |= QItemSelectionModel::Rows;
    view_->selectionModel()->select(QItemSelection(tl, br), flags);
    syncing_ = false;
}

int TStringGrid::TopRow() const
{
    const int r = view_->rowAt(0);
    // rowAt gives -1 for an empty view, which maps to the first data row.
    return r < 0 ? fixedRows_ : r + fixedRows_;
}

int TStringGrid::LeftCol() const
{
    const int c = view_->columnAt(0);
    return c < 0 ? fixedCols_ : c + fixedCols_;
}

void TStringGrid::SetOptions(int options)
{
    options_ = options;
    // Re-syncing gives the selection the row or cell shape the new options call for.
    ApplyOptions();
    SyncCurrent();
}

void TStringGrid::ApplyOptions()
{
    // The view has a single grid switch, so either line option shows both kinds of line.
    view_->setShowGrid((options_ & (goVertLine | goHorzLine)) != 0);
    view_->setSelectionBehavior((options_ & goRowSelect) ? QAbstractItemView::SelectRows
                                                         : QAbstractItemView::SelectItems);
    view_->setSelectionMode((options_ & goRangeSelect) ? QAbstractItemView::ContiguousSelection
                                                       : QAbstractItemView::SingleSelection);
    top_->setSectionResizeMode((options_ & goColSizing) ? QHeaderView::Interactive : QHeaderView::Fixed);
    left_->setSectionResizeMode((options_ & goRowSizing) ? QHeaderView::Interactive : QHeaderView::Fixed);
    // Editing needs goEditing without goRowSelect, the same rule as GridModel::flags.
    view_->setEditTriggers(((options_ & goEditing) && !(options_ & goRowSelect))
                               ? (QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::AnyKeyPressed)
                               : QAbstractItemView::NoEditTriggers);
}

// ---------------------------------------------------------------------------------------------
// Hit tests and the operator's mouse

void TStringGrid::MouseToCell(int x, int y, int &col, int &row) const
{
    col = -1;
    row = -1;
    const QPoint o = ClientOrigin();
    const QRect vp = view_->viewport()->geometry().translated(-o);
    int r = -1, c = -1;
    // The result is -1, -1 unless both a row and a column are found. The fixed row's band runs
    // from the top header's top to the viewport's top. Below that, rowAt works in viewport
    // coordinates and gives -1 past the last row. With the viewport top at 22, y = 10 gives row 0
    // and y = 30 looks up viewport y 8.
    if (fixedRows_ > 0 && !top_->isHidden() && rows_ > 0 && y >= top_->y() - o.y() && y < vp.top())
        r = 0;
    else if (y >= vp.top() && y <= vp.bottom()) {
        const int v = view_->rowAt(y - vp.top());
        if (v >= 0)
            r = v + fixedRows_;
    }
    if (fixedCols_ > 0 && !left_->isHidden() && cols_ > 0 && x >= left_->x() - o.x() && x < vp.left())
        c = 0;
    else if (x >= vp.left() && x <= vp.right()) {
        const int v = view_->columnAt(x - vp.left());
        if (v >= 0)
            c = v + fixedCols_;
    }
    if (r < 0 || c < 0)
        return;
    col = c;
    row = r;
}

QRect TStringGrid::CellRect(int col, int row) const
{
    if (col < 0 || row < 0 || col >= cols_ || row >= rows_)
        return QRect();
    // The rectangle is in client coordinates and clipped to its band: the header strip for fixed
    // cells, the viewport for data cells. A partly scrolled cell comes back cut off and a cell
    // scrolled fully out comes back empty.
    const QPoint o = ClientOrigin();
    const QRect vp = view_->viewport()->geometry().translated(-o);
    int x, left, right;
    if (col < fixedCols_) {
        x = left_->x() - o.x();
        left = x;
        right = vp.left() - 1;
    } else {
        // columnViewportPosition is negative for a column scrolled off to the left, so x can lie
        // left of the viewport until the clip.
        x = vp.left() + view_->columnViewportPosition(col - fixedCols_);
        left = vp.left();
        right = vp.right();
    }
    int y, top, bottom;
    if (row < fixedRows_) {
        y = top_->y() - o.y();
        top = y;
        bottom = vp.top() - 1;
    } else {
        y = vp.top() + view_->rowViewportPosition(row - fixedRows_);
        top = vp.top();
        bottom = vp.bottom();
    }
    const QRect cell(x, y, ColWidth(col), RowHeight(row));
    const QRect r = cell & QRect(QPoint(left, top), QPoint(right, bottom));
    return r.isEmpty() ? QRect() : r;
}

bool TStringGrid::InDataCell(const QPoint &client) const
{
    int col = -1, row = -1;
    MouseToCell(client.x(), client.y(), col, row);
    // Misses give -1, which is below any fixed count, so only a hit on a non-fixed cell is true.
    return col >= fixedCols_ && row >= fixedRows_;
}

bool TStringGrid::FilterEvent(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove)
        return TWinControl::FilterEvent(watched, event);
    // Mouse events from any input widget are mapped into grid client coordinates before the
    // handlers see them. Returning true keeps the event from Qt's own handling.
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w)
        return false;
    auto *me = static_cast<QMouseEvent *>(event);
    QPoint p = me->position().toPoint();
    if (w != widget_)
        p = w->mapTo(widget_, p);
    p -= ClientOrigin();
    const bool left = me->button() == Qt::LeftButton;
    const TShiftState shift = ToShift(me->modifiers(), me->buttons());
    // Only presses on the cells' viewport are tested against the cells. Presses on the headers or
    // corner pass through, so sizing there still works.
    const bool onViewport = w == view_->viewport();

    switch (type) {
    case QEvent::MouseButtonPress:
        if (left) {
            pressing_ = true;
            sized_ = false;
        }
        // DoMouseDown runs for every button before the decision. Right and middle presses are then
        // consumed, so they never move the current cell.
        DoMouseDown(ToButton(me->button()), shift, p.x(), p.y());
        // Only a left press on a data cell moves the current cell; other presses, and presses
        // beside the cells, are the handlers' alone.
        if (!left)
            return true;
        // A left press on blank viewport space, for example below the last row, is kept from the
        // view so the selection stays, but the grid still takes focus. swallowed_ makes the
        // matching release be consumed too.
        if (onViewport && !InDataCell(p)) {
            swallowed_ = true;
            view_->setFocus(Qt::MouseFocusReason);
            return true;
        }
        swallowed_ = false;
        return false;
    case QEvent::MouseButtonDblClick:
        if (left) {
            pressing_ = true;
            sized_ = false;
        }
        DoDblClick();
        // DoDblClick always runs. A non-left double-click, or one outside the cells, is consumed.
        // Only a left one marks the following release to be consumed.
        if (!left || (onViewport && !InDataCell(p))) {
            swallowed_ = left;
            return true;
        }
        swallowed_ = false;
        return false;
    case QEvent::MouseButtonRelease: {
        // The release that ends dragging a column or row border is no click.
        const bool endsSizing = left && sized_;
        if (left) {
            pressing_ = false;
            sized_ = false;
        }
        if (!endsSizing)
            DoMouseUp(ToButton(me->button()), shift, p.x(), p.y());
        if (!left)
            return true;
        // The release is consumed exactly when its press was, so the view never sees a release
        // without its press.
        const bool swallow = swallowed_;
        swallowed_ = false;
        return swallow;
    }
    default:
        // Moves are always reported and never consumed, so the view's drag selection and the
        // headers' sizing keep working.
        DoMouseMove(shift, p.x(), p.y());
        return false;
    }
}

} // namespace vcl
