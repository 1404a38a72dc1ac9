// Mouse and key input on a string grid for the tests, through QTest.
#pragma once

// Real mouse and key input on a string grid, as an operator gives it: each event goes to the Qt
// widget under the point (the view's viewport, a title header or the corner), through QTest.

#include "vcl/Grids.h"

#include <QApplication>
#include <QTableView>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace testsupport {

// The texts of a column's data cells, top to bottom.
inline QStringList GridColumn(const vcl::TStringGrid &grid, int col)
{
    QStringList out;
    for (int r = 1; r < grid.RowCount(); ++r)
        out << grid.Cell(col, r);
    return out;
}

// The widget of the grid under a point of the grid's client area, and the point in its coordinates.
inline QWidget *GridWidgetAt(const vcl::TStringGrid *grid, QPoint client, QPoint &local)
{
    QTableView *view = grid->View();
    const QPoint inView = view->mapFromGlobal(grid->ClientToScreen(client));
    QWidget *w = view->childAt(inView);
    if (!w)
        w = view;
    local = w->mapFrom(view, inView);
    return w;
}

// The centre of a cell that is on show.
inline QPoint CellCentre(const vcl::TStringGrid *grid, int col, int row)
{
    const QRect r = grid->CellRect(col, row);
    EXPECT_FALSE(r.isEmpty()) << "cell " << col << "," << row << " is not on show";
    return r.center();
}

inline void GridPress(vcl::TStringGrid *grid, Qt::MouseButton button, QPoint client,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QPoint local;
    QWidget *w = GridWidgetAt(grid, client, local);
    QTest::mousePress(w, button, modifiers, local);
}

inline void GridRelease(vcl::TStringGrid *grid, Qt::MouseButton button, QPoint client,
                        Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QPoint local;
    QWidget *w = GridWidgetAt(grid, client, local);
    // The widget that took the press takes the release, wherever the pointer is.
    if (QWidget *grabber = QWidget::mouseGrabber())
        w = grabber, local = w->mapFromGlobal(grid->ClientToScreen(client));
    QTest::mouseRelease(w, button, modifiers, local);
}

// A press and a release at one point.
inline void GridClick(vcl::TStringGrid *grid, Qt::MouseButton button, QPoint client,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QPoint local;
    QWidget *w = GridWidgetAt(grid, client, local);
    QTest::mousePress(w, button, modifiers, local);
    QTest::mouseRelease(w, button, modifiers, local);
}

// A double click as the window system gives it: press, release, double click, release.
inline void GridDoubleClick(vcl::TStringGrid *grid, QPoint client)
{
    QPoint local;
    QWidget *w = GridWidgetAt(grid, client, local);
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, local);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, local);
    QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, local);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, local);
}

inline void GridClickCell(vcl::TStringGrid *grid, Qt::MouseButton button, int col, int row,
                          Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    GridClick(grid, button, CellCentre(grid, col, row), modifiers);
}

// Presses the left button at one point, moves to another with the button held and releases it.
inline void GridDrag(vcl::TStringGrid *grid, QPoint from, QPoint to)
{
    QPoint local;
    QWidget *w = GridWidgetAt(grid, from, local);
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, local);
    const QPoint end = local + (to - from);
    const QPoint middle = local + (to - from) / 2;
    QTest::mouseMove(w, middle);
    QTest::mouseMove(w, end);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, end);
}

// A key pressed while the grid has the focus.
inline void GridKey(vcl::TStringGrid *grid, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(grid->View(), key, modifiers);
}

// Closes a popup menu that a right click opened, so that the next event reaches the grid.
inline void ClosePopups()
{
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
}

} // namespace testsupport
