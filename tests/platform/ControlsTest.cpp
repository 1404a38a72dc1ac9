// Controls: show events, the default error box, change events, fonts, grid cells, alignment.
#include "vcl/Application.h"
#include "vcl/Grids.h"
#include "vcl/ScriptedUi.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace vcl;

namespace {

// A test form holding the controls the tests use, each parented to the form; the grid gets
// explicit bounds so cell geometry has room.
struct Window : TForm {
    Window() : TForm(nullptr)
    {
        SetBounds(0, 0, 400, 300);
        combo = new TComboBox(this);
        combo->SetParent(this);
        // Two items, so index 0 and index 1 are both valid below.
        combo->Items().Add(QStringLiteral("a"));
        combo->Items().Add(QStringLiteral("b"));
        check = new TCheckBox(this);
        check->SetParent(this);
        spin = new TSpinEdit(this);
        spin->SetParent(this);
        grid = new TStringGrid(this);
        // A 300x150 area at y 100 gives the cell and hit-test checks a visible grid.
        grid->SetBounds(0, 100, 300, 150);
        grid->SetParent(this);
    }
    TComboBox *combo;
    TCheckBox *check;
    TSpinEdit *spin;
    TStringGrid *grid;
};

} // namespace

TEST(Controls, ShowRunsOnlyWhenTheWindowBecomesVisible)
{
    Window w;
    int shows = 0;
    w.OnShow = [&](TObject *) { ++shows; };
    w.ShowForm();
    // Showing a window that is already visible must not fire OnShow again.
    w.ShowForm();
    EXPECT_EQ(shows, 1);
    // Close hides the window, so the next ShowForm makes it visible again and fires OnShow a
    // second time.
    w.Close();
    EXPECT_FALSE(w.IsShowing());
    w.ShowForm();
    EXPECT_EQ(shows, 2);
}

TEST(Controls, AnExceptionInAHandlerEndsInTheDefaultErrorBox)
{
    // The box ends the text with "." when its last character sorts after the full stop.
    struct Case {
        const char *thrown, *shown;
    } cases[] = {
        {"坏了", "坏了."},
        {"JPEG error #53", "JPEG error #53."},
        {"List index out of bounds (1)", "List index out of bounds (1)"},
        {"Failed to set data for 'PhotoPath'", "Failed to set data for 'PhotoPath'"},
        {"已经有句号.", "已经有句号."},
        {"路径 /tmp/", "路径 /tmp/."}, // '/' sorts right after '.'
        {"减号-", "减号-"},             // '-' right before it
        {"换行\r", "换行\r"},
        {"", ""},
    };
    // Texts("error") must hold exactly one entry per case, so each case gets its own ScriptedUi
    // and Window.
    for (const Case &c : cases) {
        ScriptedUi ui;
        Window w;
        const QString thrown = QString::fromUtf8(c.thrown);
        w.check->OnClick = [&](TObject *) { throw Exception(thrown); };
        // Toggling fires OnClick, so the throw reaches the default error box instead of leaving
        // the test.
        w.check->SetChecked(!w.check->Checked());
        EXPECT_EQ(ui.Texts(QStringLiteral("error")), QStringList{QString::fromUtf8(c.shown)}) << c.thrown;
    }

    // Exceptions of other kinds get the same box.
    ScriptedUi ui;
    Window w;
    // A std::exception shows its what() text under the same full-stop rule: "disk full" ends in
    // 'l', so "." is added.
    w.check->OnClick = [](TObject *) { throw std::runtime_error("disk full"); };
    w.check->SetChecked(true);
    // A thrown int carries no text, so the box shows its fixed unknown-error message.
    w.check->OnClick = [](TObject *) { throw 42; };
    w.check->SetChecked(false);
    EXPECT_EQ(ui.Texts(QStringLiteral("error")),
              (QStringList{QStringLiteral("disk full."), QStringLiteral("未知错误.")}));
    // The check ends unchecked: each state change stands although its handler threw.
    EXPECT_FALSE(w.check->Checked());
}

TEST(Controls, ChangeEventsFollowWhoMadeTheChange)
{
    Window w;
    int comboChanges = 0, clicks = 0, spinChanges = 0;
    w.combo->OnChange = [&](TObject *) { ++comboChanges; };
    w.check->OnClick = [&](TObject *) { ++clicks; };
    w.spin->OnChange = [&](TObject *) { ++spinChanges; };

    w.combo->SetText(QStringLiteral("b"));      // the program: silent
    w.combo->SetItemIndex(0);
    EXPECT_EQ(comboChanges, 0);
    // These stand for operator input; each fires OnChange once, hence 2.
    w.combo->SelectByUser(1);                   // the operator
    w.combo->TypeByUser(QStringLiteral("xyz"));
    EXPECT_EQ(comboChanges, 2);
    EXPECT_EQ(w.combo->Text(), QStringLiteral("xyz"));
    // Typed text that matches no item leaves ItemIndex at -1.
    EXPECT_EQ(w.combo->ItemIndex(), -1);

    w.check->SetChecked(true);                  // a change of state fires, whoever makes it
    // Setting an already checked box is no change and fires nothing; Click toggles it back to
    // unchecked and fires, so the count is 2.
    w.check->SetChecked(true);
    w.check->Click();
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(w.check->Checked());

    w.spin->SetMinValue(1);
    w.spin->SetMaxValue(6);
    // 9 is clamped to the maximum 6; across the three calls OnChange fires exactly once.
    w.spin->SetValue(9);
    EXPECT_EQ(w.spin->Value(), 6);
    EXPECT_EQ(spinChanges, 1);
}

TEST(Controls, FontChangesReachTheWidgetAtOnce)
{
    Window w;
    auto *edit = new TEdit(&w);
    edit->SetParent(&w);
    // Each Font setter reaches the widget immediately, with no separate apply step.
    edit->Font().SetColor(Qt::blue);
    edit->Font().SetBold(true);
    edit->Font().SetName(QStringLiteral("Noto Sans CJK SC"));
    // The font colour lands in the palette's Text role, the role an edit draws its text in.
    EXPECT_EQ(edit->Widget()->palette().color(QPalette::Text), QColor(Qt::blue));
    EXPECT_TRUE(edit->Widget()->font().bold());
    EXPECT_EQ(edit->Widget()->font().family(), QStringLiteral("Noto Sans CJK SC"));

    // A later colour replaces the earlier one, so every change is pushed through, not only the
    // first.
    edit->Font().SetColor(Qt::red);
    EXPECT_EQ(edit->Widget()->palette().color(QPalette::Text), QColor(Qt::red));
}

TEST(Controls, GridCellsAndHitTesting)
{
    Window w;
    // Shown first so cell rects and hit tests work on laid-out geometry.
    w.ShowForm();
    TStringGrid *g = w.grid;
    g->SetColCount(3);
    g->SetRowCount(4);
    // Column comes first, then row: (2, 3) is the last cell of a 3x4 grid.
    g->SetCell(2, 3, QStringLiteral("末"));
    g->SetRowCount(6);
    EXPECT_EQ(g->Cell(2, 3), QStringLiteral("末")); // kept when the grid grows
    g->SetRowCount(3);
    EXPECT_EQ(g->Cell(2, 3), QString());           // gone with its row
    // Column 3 is past the last column (0 to 2), so SetCell throws and does not grow the grid.
    EXPECT_THROW(g->SetCell(3, 0, QStringLiteral("x")), Exception);

    const QRect r = g->CellRect(1, 2);
    ASSERT_FALSE(r.isEmpty());
    // -2 is neither a valid index nor the miss value -1, so the checks show that MouseToCell wrote
    // both outputs.
    int col = -2, row = -2;
    g->MouseToCell(r.center().x(), r.center().y(), col, row);
    EXPECT_EQ(col, 1);
    EXPECT_EQ(row, 2);
    // On a miss both outputs are set to -1, not only the row.
    g->MouseToCell(g->Width() - 2, g->Height() - 2, col, row); // below the last row
    EXPECT_EQ(col, -1);
    EXPECT_EQ(row, -1);

    int clicks = 0;
    g->OnClick = [&](TObject *) { ++clicks; };
    // Moving the current row from the program fires OnClick once.
    g->SetCurrentRow(2);
    EXPECT_EQ(g->CurrentRow(), 2);
    EXPECT_EQ(clicks, 1);
}

TEST(Controls, AlignedChildrenShareTheParent)
{
    Window w;
    auto *top = new TPanel(&w);
    top->SetBounds(0, 0, 10, 40);
    top->SetParent(&w);
    // alTop stretches the panel to the full client width of 400 and keeps its height of 40.
    top->SetAlign(alTop);
    auto *left = new TPanel(&w);
    left->SetBounds(0, 0, 50, 10);
    left->SetParent(&w);
    // alLeft takes the space under the top panel: y 40 and height 300 - 40 = 260, keeping its
    // width of 50.
    left->SetAlign(alLeft);
    auto *fill = new TPanel(&w);
    fill->SetParent(&w);
    // alClient fills the rest: x 50, width 400 - 50 = 350, y 40, height 260.
    fill->SetAlign(alClient);
    EXPECT_EQ(top->BoundsRect(), QRect(0, 0, 400, 40));
    EXPECT_EQ(left->BoundsRect(), QRect(0, 40, 50, 260));
    EXPECT_EQ(fill->BoundsRect(), QRect(50, 40, 350, 260));
    // Widening the form aligns the children again, so the client panel grows to 500 - 50 = 450.
    w.SetBounds(0, 0, 500, 300);
    EXPECT_EQ(fill->Width(), 450);
}
