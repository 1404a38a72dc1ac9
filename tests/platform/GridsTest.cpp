// The string grid under real mouse and key input: current cell, titles, column widths, editing.
#include "vcl/Grids.h"

#include "GridInput.h"
#include "TestSupport.h"
#include "vcl/ScriptedUi.h"

#include <QFontMetrics>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace vcl;
using namespace testsupport;

namespace {

// A shown window with one grid shaped like the roster: a title row, a row-number column, whole
// rows selected, columns sized by dragging.
class GridInputTest : public ::testing::Test {
protected:
    static constexpr int kRowSelectOptions = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine |
                                             goRangeSelect | goColSizing | goEditing | goRowSelect;

    void SetUp() override { Build(7, 30, kRowSelectOptions); }

    void Build(int cols, int rows, int options, int width = 400, int height = 300)
    {
        form.reset();
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, width + 20, height + 20);
        grid = MakeControl<TStringGrid>(form.get(), form.get(), "Grid", 0, 0, width, height);
        grid->SetColCount(cols);
        grid->SetRowCount(rows);
        grid->SetOptions(options);
        for (int c = 1; c < cols; ++c)
            grid->SetCell(c, 0, QStringLiteral("标题%1").arg(c));
        for (int r = 1; r < rows; ++r) {
            grid->SetCell(0, r, QString::number(r));
            for (int c = 1; c < cols; ++c)
                grid->SetCell(c, r, QStringLiteral("%1,%2").arg(c).arg(r));
        }
        grid->OnMouseDown = [this](TObject *, TMouseButton b, TShiftState, int x, int y) { downs.push_back({b, x, y}); };
        grid->OnMouseUp = [this](TObject *, TMouseButton b, TShiftState, int x, int y) { ups.push_back({b, x, y}); };
        form->ShowForm();
        downs.clear();
        ups.clear();
    }

    // The cell a recorded mouse event names.
    std::pair<int, int> CellOf(const std::tuple<TMouseButton, int, int> &event) const
    {
        int col = -1, row = -1;
        grid->MouseToCell(std::get<1>(event), std::get<2>(event), col, row);
        return {col, row};
    }

    // The selected cells as the view marks them.
    QModelIndexList Marked() const { return grid->View()->selectionModel()->selectedIndexes(); }

    ScriptedUi ui;
    std::unique_ptr<TForm> form;
    TStringGrid *grid = nullptr;
    std::vector<std::tuple<TMouseButton, int, int>> downs, ups;
};

TEST_F(GridInputTest, OnlyALeftPressOnADataCellMovesTheCurrentRow)
{
    struct Case {
        Qt::MouseButton button;
        TMouseButton vclButton;
        int col, row;
        int expectedRow;
    } cases[] = {
        {Qt::LeftButton, mbLeft, 2, 5, 5},    {Qt::RightButton, mbRight, 2, 6, 3},
        {Qt::MiddleButton, mbMiddle, 2, 6, 3}, {Qt::LeftButton, mbLeft, 2, 0, 3},
        {Qt::RightButton, mbRight, 2, 0, 3},  {Qt::MiddleButton, mbMiddle, 3, 0, 3},
        {Qt::LeftButton, mbLeft, 0, 6, 3},    {Qt::RightButton, mbRight, 0, 6, 3},
        {Qt::LeftButton, mbLeft, 0, 0, 3},    {Qt::RightButton, mbRight, 0, 0, 3},
    };
    for (const Case &c : cases) {
        grid->SetCurrentRow(3);
        downs.clear();
        ups.clear();
        GridClickCell(grid, c.button, c.col, c.row);
        EXPECT_EQ(grid->CurrentRow(), c.expectedRow) << c.col << "," << c.row << " button " << c.button;
        EXPECT_GE(grid->Col(), grid->FixedCols());
        // The whole current row stays marked, and nothing else.
        EXPECT_EQ(grid->Selection().Top, c.expectedRow);
        EXPECT_EQ(grid->Selection().Bottom, c.expectedRow);
        EXPECT_EQ(Marked().size(), grid->ColCount() - 1);
        // Every press and release reaches the handlers, in the grid's own coordinates.
        ASSERT_EQ(downs.size(), 1u);
        ASSERT_EQ(ups.size(), 1u);
        EXPECT_EQ(std::get<0>(downs[0]), c.vclButton);
        EXPECT_EQ(CellOf(downs[0]), std::make_pair(c.col, c.row));
        EXPECT_EQ(CellOf(ups[0]), std::make_pair(c.col, c.row));
    }

    // A left press beside the cells changes nothing either.
    grid->SetRowCount(4);
    grid->SetCurrentRow(2);
    const QRect last = grid->CellRect(2, 3);
    GridClick(grid, Qt::LeftButton, QPoint(last.center().x(), last.bottom() + 30));
    EXPECT_EQ(grid->CurrentRow(), 2);
    EXPECT_EQ(Marked().size(), grid->ColCount() - 1);
    EXPECT_TRUE(ui.Texts(QStringLiteral("error")).isEmpty());
}

TEST_F(GridInputTest, KeysKeepTheCurrentCellInTheDataCells)
{
    const int last = grid->RowCount() - 1;
    struct Case {
        bool rowSelect;
        int startRow;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int row, col;
    } cases[] = {
        {true, 1, Qt::Key_Up, Qt::NoModifier, 1, 3},
        {true, 1, Qt::Key_PageUp, Qt::NoModifier, 1, 3},
        {true, 1, Qt::Key_Home, Qt::NoModifier, 1, 3},
        {true, 9, Qt::Key_Home, Qt::NoModifier, 1, 3},
        {true, 9, Qt::Key_End, Qt::NoModifier, last, 3},
        {true, last, Qt::Key_Down, Qt::NoModifier, last, 3},
        {true, last, Qt::Key_PageDown, Qt::NoModifier, last, 3},
        {true, 9, Qt::Key_Up, Qt::NoModifier, 8, 3},
        {false, 1, Qt::Key_Up, Qt::NoModifier, 1, 3},
        {false, 9, Qt::Key_Home, Qt::NoModifier, 9, 1},
        {false, 9, Qt::Key_Home, Qt::ControlModifier, 1, 1},
        {false, 9, Qt::Key_PageUp, Qt::NoModifier, 1, 3},
        {false, 9, Qt::Key_Left, Qt::NoModifier, 9, 2},
    };
    for (const Case &c : cases) {
        grid->SetOptions(c.rowSelect ? kRowSelectOptions : kRowSelectOptions & ~(goRowSelect | goEditing));
        grid->SetCurrentRow(c.startRow);
        grid->SetCol(3);
        GridKey(grid, c.key, c.modifiers);
        EXPECT_EQ(grid->CurrentRow(), c.row) << "key " << c.key << " from row " << c.startRow;
        EXPECT_EQ(grid->Col(), c.col) << "key " << c.key << " from row " << c.startRow;
    }
    // Left from the first data column stays there; typed letters move nothing.
    grid->SetCol(1);
    GridKey(grid, Qt::Key_Left);
    EXPECT_EQ(grid->Col(), 1);
    grid->SetCurrentRow(4);
    QTest::keyClicks(grid->View(), QStringLiteral("1"));
    EXPECT_EQ(grid->CurrentRow(), 4);
}

TEST_F(GridInputTest, TitlesStayInViewWhenScrolledDownAndRight)
{
    Build(40, 201, kRowSelectOptions, 300, 200);
    grid->SetCurrentRow(1);
    GridKey(grid, Qt::Key_End, Qt::ControlModifier);
    GridKey(grid, Qt::Key_End);
    for (int i = 0; i < 40; ++i)
        GridKey(grid, Qt::Key_Right);
    ASSERT_EQ(grid->CurrentRow(), 200);
    ASSERT_GT(grid->TopRow(), 150);
    ASSERT_GT(grid->LeftCol(), 20);

    // The title row keeps the top, the row-number column the left edge.
    const int top = grid->TopRow(), leftCol = grid->LeftCol();
    EXPECT_EQ(grid->CellRect(0, 0).topLeft(), QPoint(0, 0));
    const QRect title = grid->CellRect(leftCol, 0);
    const QRect number = grid->CellRect(0, top);
    ASSERT_FALSE(title.isEmpty());
    ASSERT_FALSE(number.isEmpty());
    EXPECT_EQ(title.top(), 0);
    EXPECT_EQ(number.left(), 0);
    int col = -1, row = -1;
    grid->MouseToCell(title.center().x(), title.center().y(), col, row);
    EXPECT_EQ(std::make_pair(col, row), std::make_pair(leftCol, 0));
    grid->MouseToCell(number.center().x(), number.center().y(), col, row);
    EXPECT_EQ(std::make_pair(col, row), std::make_pair(0, top));

    // Clicked there, they still answer as titles and move nothing.
    GridClick(grid, Qt::LeftButton, title.center());
    GridClick(grid, Qt::LeftButton, number.center());
    EXPECT_EQ(grid->CurrentRow(), 200);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(CellOf(downs[0]), std::make_pair(leftCol, 0));
    EXPECT_EQ(CellOf(downs[1]), std::make_pair(0, top));
}

TEST_F(GridInputTest, BordersDraggedInTheTitlesResizeColumnsAndRows)
{
    Build(7, 30, kRowSelectOptions | goRowSizing);
    const int title = grid->RowHeight(0) / 2;

    // A data column: its right border in the title row.
    const int width2 = grid->ColWidth(2);
    const QRect c2 = grid->CellRect(2, 0);
    GridDrag(grid, QPoint(c2.right() + 1, title), QPoint(c2.right() + 41, title));
    EXPECT_EQ(grid->ColWidth(2), width2 + 40);
    EXPECT_EQ(grid->CellRect(3, 1).left(), c2.right() + 42);
    EXPECT_TRUE(ups.empty()); // the release that ends a drag is no click

    // The row-number column: the corner's right border.
    const int width0 = grid->ColWidth(0);
    GridDrag(grid, QPoint(width0, title), QPoint(width0 + 20, title));
    EXPECT_EQ(grid->ColWidth(0), width0 + 20);
    EXPECT_EQ(grid->CellRect(1, 1).left(), width0 + 21);

    // A data row: its lower border in the row-number column.
    const int height2 = grid->RowHeight(2);
    const QRect r2 = grid->CellRect(0, 2);
    GridDrag(grid, QPoint(r2.center().x(), r2.bottom() + 1), QPoint(r2.center().x(), r2.bottom() + 11));
    EXPECT_EQ(grid->RowHeight(2), height2 + 10);
    EXPECT_TRUE(ups.empty());

    // Without the sizing options the same drags change nothing and end as clicks.
    grid->SetOptions(kRowSelectOptions & ~goColSizing);
    const int now2 = grid->ColWidth(2);
    const QRect again = grid->CellRect(2, 0);
    GridDrag(grid, QPoint(again.right() + 1, title), QPoint(again.right() + 41, title));
    EXPECT_EQ(grid->ColWidth(2), now2);
    EXPECT_EQ(ups.size(), 1u);
    EXPECT_EQ(grid->CurrentRow(), 1);
}

TEST_F(GridInputTest, TheProgramCannotMakeAFixedCellCurrent)
{
    grid->SetCurrentRow(4);
    for (auto set : std::vector<std::function<void()>>{[&] { grid->SetCurrentRow(0); },
                                                       [&] { grid->SetCurrentRow(grid->RowCount()); },
                                                       [&] { grid->SetCol(0); }}) {
        EXPECT_EQ(ErrorOf(set), QStringLiteral("表格行列号超出范围"));
        EXPECT_EQ(grid->CurrentRow(), 4);
        EXPECT_EQ(grid->Col(), 1);
    }
    EXPECT_FALSE(ErrorOf([&] { grid->SetFixedRows(2); }).isEmpty());
    EXPECT_EQ(grid->FixedRows(), 1);

    // Without data rows no row is current; with rows back the first is, whole.
    grid->SetRowCount(1);
    EXPECT_GE(grid->CurrentRow(), grid->FixedRows());
    grid->SetRowCount(6);
    EXPECT_EQ(grid->CurrentRow(), 1);
    EXPECT_EQ(Marked().size(), grid->ColCount() - 1);
}

TEST_F(GridInputTest, WidthsSurviveChangesOfShape)
{
    grid->SetColWidth(0, 30);
    grid->SetColWidth(2, 100);
    grid->SetColCount(8);
    grid->SetFixedCols(0);
    grid->SetFixedCols(1);
    grid->SetRowCount(40);
    EXPECT_EQ(grid->ColWidth(0), 30);
    EXPECT_EQ(grid->ColWidth(2), 100);
    EXPECT_EQ(grid->ColWidth(7), 64);
    // Each column takes its width and one grid line, the fixed one included.
    EXPECT_EQ(grid->CellRect(1, 1).left(), 31);
    EXPECT_EQ(grid->CellRect(3, 1).left(), 31 + 65 + 101);
    EXPECT_EQ(grid->CellRect(2, 0).width(), 100);
}

// A column with a sample is as wide as the sample in the grid's font, with the text's margins,
// through font changes; once the operator drags its border the dragged width stays.
TEST_F(GridInputTest, ColumnsFitTheirSamplesUntilTheOperatorDragsThem)
{
    Build(7, 30, kRowSelectOptions, 900, 300);
    const QString name = QStringLiteral("王小明"), id = QStringLiteral("44010320100901123X");
    grid->SetColWidth(1, 20);
    grid->SetColSample(1, name);
    grid->SetColSample(3, id);
    auto needs = [&](const QString &text) { return QFontMetrics(grid->View()->font()).horizontalAdvance(text) + 4; };
    EXPECT_EQ(grid->ColWidth(1), needs(name));
    EXPECT_EQ(grid->ColWidth(3), needs(id));
    EXPECT_EQ(grid->ColWidth(2), 64); // no sample: the width the program set

    grid->Font().SetHeight(grid->Font().Height() * 2);
    EXPECT_GT(needs(id), 2 * 64);
    EXPECT_EQ(grid->ColWidth(1), needs(name));
    EXPECT_EQ(grid->ColWidth(3), needs(id));
    // A program width above the sample's stays.
    grid->SetColWidth(1, needs(name) + 30);
    EXPECT_EQ(grid->ColWidth(1), needs(name) + 30);

    // The operator narrows the number's column: it stays so when the font changes again.
    const int title = grid->RowHeight(0) / 2;
    const QRect c3 = grid->CellRect(3, 0);
    GridDrag(grid, QPoint(c3.right() + 1, title), QPoint(c3.right() - 59, title));
    const int dragged = grid->ColWidth(3);
    EXPECT_EQ(dragged, needs(id) - 60);
    grid->Font().SetHeight(grid->Font().Height() + 2);
    EXPECT_EQ(grid->ColWidth(3), dragged);
}

// A text wider than its cell is cut at the cell's edge, not shortened with "…": the part that
// shows is drawn exactly as the same text in a wide column, from 2 pixels inside the cell.
TEST_F(GridInputTest, TextsTooWideAreCutAtTheCellEdge)
{
    const QString id = QStringLiteral("440103201009011234");
    grid->SetColWidth(3, 500);
    grid->SetRow(1, {QStringLiteral("1"), QStringLiteral("王小明"), QString(), id});
    grid->SetCell(3, 0, id);
    grid->SetCurrentRow(5);
    auto ink = [&](int row, int width) {
        const QRect cell = grid->CellRect(3, row);
        QImage shot = grid->View()->grab().toImage();
        const QPoint origin = grid->View()->contentsRect().topLeft();
        return shot.copy(QRect(cell.topLeft() + origin, QSize(width, cell.height())));
    };
    // The cell's last pixels hold the title's edge: the shots stop short of them.
    const QImage wide = ink(1, 56), wideTitle = ink(0, 56);
    grid->SetColWidth(3, 60);
    EXPECT_EQ(grid->ColWidth(3), 60);
    EXPECT_EQ(ink(1, 56), wide);
    EXPECT_EQ(ink(0, 56), wideTitle);
    // The text, title or data, starts 2 pixels inside the cell: the first columns hold no ink.
    auto firstInk = [](const QImage &cell) {
        const int background = qGray(cell.pixel(0, cell.height() / 2));
        for (int x = 0; x < cell.width(); ++x)
            for (int y = 0; y < cell.height(); ++y)
                if (qGray(cell.pixel(x, y)) < background - 80)
                    return x;
        return -1;
    };
    for (const QImage &cell : {wide, wideTitle}) {
        EXPECT_GE(firstInk(cell), 2);
        EXPECT_LE(firstInk(cell), 4);
    }
}

TEST_F(GridInputTest, WholeRowIsMarkedFromTheStart)
{
    // Options set last, as the windows set them.
    EXPECT_EQ(grid->CurrentRow(), 1);
    const QModelIndexList marked = Marked();
    ASSERT_EQ(marked.size(), grid->ColCount() - 1);
    for (const QModelIndex &i : marked)
        EXPECT_EQ(i.row(), 0); // the first data row
}

TEST_F(GridInputTest, EditingReachesDataCellsOnly)
{
    Build(5, 6, goVertLine | goHorzLine | goRangeSelect | goEditing);
    auto edit = [&](int col, int row) {
        GridDoubleClick(grid, CellCentre(grid, col, row));
        for (QLineEdit *editor : grid->View()->viewport()->findChildren<QLineEdit *>()) {
            if (!editor->isVisible())
                continue;
            QTest::keyClicks(editor, QStringLiteral("x7"));
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents(); // the editor hands its text over after the key
        }
    };
    edit(2, 3);
    EXPECT_EQ(grid->Cell(2, 3), QStringLiteral("x7"));
    edit(2, 0);
    EXPECT_EQ(grid->Cell(2, 0), QStringLiteral("标题2"));
    edit(0, 3);
    EXPECT_EQ(grid->Cell(0, 3), QStringLiteral("3"));

    // Whole-row selection is never edited in place.
    grid->SetOptions(kRowSelectOptions);
    edit(3, 3);
    EXPECT_EQ(grid->Cell(3, 3), QStringLiteral("3,3"));
}

// Records the widths at which a widget is painted.
class PaintWidths : public QObject {
public:
    std::vector<int> widths;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            widths.push_back(static_cast<QWidget *>(watched)->width());
        return false;
    }
};

TEST_F(GridInputTest, RowsThatBringOrTakeTheScrollBarPaintTheCellsOnce)
{
    // The sheet printer's roster: a title row, no title column.
    Build(7, 2, kRowSelectOptions);
    grid->SetFixedCols(0);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    QTableView *view = grid->View();
    ASSERT_FALSE(view->verticalScrollBar()->isVisible());
    PaintWidths painted;
    view->viewport()->installEventFilter(&painted);

    // A roster arrives after the grid was emptied, and its first student becomes current: the
    // scroll bar appears before the cells are drawn.
    grid->SetRow(1, QStringList(7));
    grid->SetRowCount(3001);
    for (int r = 1; r < 3001; ++r)
        grid->SetRow(r, QStringList(7, QStringLiteral("学生%1").arg(r)));
    grid->SetCurrentRow(1);
    grid->SetCol(1);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(view->verticalScrollBar()->isVisible());
    EXPECT_EQ(painted.widths, std::vector<int>{view->viewport()->width()});

    // And goes again, row by row.
    painted.widths.clear();
    grid->SetRow(1, QStringList(7));
    for (int n = 3000; n >= 2; --n)
        grid->SetRowCount(n);
    grid->SetCurrentRow(1);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(view->verticalScrollBar()->isVisible());
    EXPECT_EQ(painted.widths, std::vector<int>{view->viewport()->width()});
}

} // namespace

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
