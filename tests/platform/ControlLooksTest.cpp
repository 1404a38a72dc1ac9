// How controls look: disabled texts, the interface face in every locale, path labels.
#include "vcl/Application.h"
#include "vcl/StdCtrls.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <memory>

using namespace vcl;

namespace {

// The family of the face each glyph of a text is drawn in, one entry per face used.
QStringList FacesOf(const QString &text, const QFont &font)
{
    // Laying out the text lets Qt pick a fallback face per character, so each glyph run's raw font
    // is the face actually used, not the family requested.
    QTextLayout layout(text, font);
    layout.beginLayout();
    // One unbounded line takes the whole text; without a line the layout gives no glyph runs to
    // read faces from.
    layout.createLine();
    layout.endLayout();
    QStringList faces;
    // Faces are listed once each, in first-use order, so a text drawn wholly in one face gives a
    // one-entry list.
    for (const QGlyphRun &run : layout.glyphRuns())
        if (!faces.contains(run.rawFont().familyName()))
            faces << run.rawFont().familyName();
    return faces;
}

// The darkest grey level of a widget as drawn.
int DarkestInk(QWidget *w)
{
    // The widget is rendered to an image so the checks see painted pixels, not only the palette.
    const QImage shot = w->grab().toImage();
    // Starts at white (255); an empty grab returns 255.
    int darkest = 255;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            darkest = std::min(darkest, qGray(shot.pixel(x, y)));
    return darkest;
}

} // namespace

TEST(ControlLooks, DisabledControlsDrawTheirCaptionGreyWhateverTheFontColour)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 400, 200);
    auto *button = MakeControl<TButton>(&form, &form, "Button", 8, 8, 120, 32);
    button->SetCaption(QStringLiteral("拍照( &T )"));
    auto *label = MakeControl<TLabel>(&form, &form, "Label", 8, 50, 120, 24);
    label->SetCaption(QStringLiteral("照片名:"));
    auto *check = MakeControl<TCheckBox>(&form, &form, "Check", 8, 80, 160, 24);
    check->SetCaption(QStringLiteral("全程参与"));
    auto *panel = MakeControl<TPanel>(&form, &form, "Panel", 200, 8, 120, 40);
    panel->SetCaption(QStringLiteral("照片裁剪"));
    // An explicit black font colour shows that even a colour set on purpose gives way to the
    // disabled grey.
    label->Font().SetColor(Qt::black);
    form.ShowForm();
    // Pixels read before the window is exposed could come from an unpainted widget.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Widget()));

    for (TControl *c : std::initializer_list<TControl *>{button, label, check, panel}) {
        // Enabled captions must be darker than grey level 60, so the disabled check that follows
        // shows a real change and not a control that was pale all along.
        EXPECT_LT(DarkestInk(c->Widget()), 60) << c->Name.toStdString() << " enabled";
        c->SetEnabled(false);
        const QPalette p = c->Widget()->palette();
        // Buttons, labels and check boxes may paint their captions with different roles, so all
        // three must hold the disabled colour.
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            EXPECT_EQ(p.color(QPalette::Disabled, role), DisabledTextColor()) << c->Name.toStdString();
        // With a 20-level margin: if DisabledTextColor has grey level 128, no pixel may be darker
        // than 108, so no black or blue ink is left.
        EXPECT_GE(DarkestInk(c->Widget()), qGray(DisabledTextColor().rgb()) - 20) << c->Name.toStdString();
        // A font colour set while disabled shows once enabled again, never while disabled.
        c->Font().SetColor(Qt::blue);
        // A colour set while disabled must not overwrite the palette's disabled entry.
        EXPECT_EQ(c->Widget()->palette().color(QPalette::Disabled, QPalette::WindowText), DisabledTextColor());
        c->SetEnabled(true);
        // Once enabled again, the colour set while disabled appears in the active group.
        EXPECT_EQ(c->Widget()->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::blue));
    }
}

// Runs under C.UTF-8 and zh_CN.UTF-8 (see tests/CMakeLists.txt): the face does not follow the
// locale's fallback.
TEST(ControlLooks, InterfaceFaceIsTheSansCjkFaceKaiOnlyWhereNamed)
{
    // CJK characters mixed with a space, ASCII punctuation and digits, so a switch of face for any
    // of them shows as a second entry.
    const QString text = QStringLiteral("照片确认 文件存储路径:123");
    TForm form(nullptr);
    // design is the family set on the control; face is the single family every glyph must be drawn
    // in.
    struct Case {
        const char *design, *face;
    } cases[] = {
        {"MS Sans Serif", "Noto Sans CJK SC"},
        {"Tahoma", "Noto Sans CJK SC"},
        {"宋体", "Noto Sans CJK SC"},
        {"楷体_GB2312", "AR PL UKai CN"},
    };
    for (const Case &c : cases) {
        // Each case gets a fresh label, so a name set in an earlier case cannot carry over.
        auto *label = MakeControl<TLabel>(&form, &form, "Label", 0, 0, 200, 24);
        label->Font().SetName(QString::fromUtf8(c.design));
        // The list must hold exactly one family: falling back to another face for the digits or
        // the colon would add an entry.
        EXPECT_EQ(FacesOf(text, label->Widget()->font()), QStringList{QString::fromUtf8(c.face)}) << c.design;
        // Removed before the next case makes another label with the same name.
        delete label;
    }

    // The application font is saved and restored so the installed face does not leak into later
    // tests in the same process.
    const QFont before = QApplication::font();
    InstallInterfaceFace();
    // After InstallInterfaceFace, the application default font also draws the whole text in the
    // sans CJK face.
    EXPECT_EQ(FacesOf(text, QApplication::font()), QStringList{QStringLiteral("Noto Sans CJK SC")});
    QApplication::setFont(before);
}

TEST(ControlLooks, PathLabelKeepsTheFileNameAndShowsTheWholePathAsTooltip)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 600, 100);
    auto *label = MakeControl<TLabel>(&form, &form, "Label9", 8, 8, 260, 20);
    // The checks below expect the cut in the middle, keeping both the caption's start and the file
    // name at its end.
    label->SetEllipsisPosition(epPathEllipsis);
    const QString name = QStringLiteral("44010320100901123X.JPG");
    const QString caption = QStringLiteral("文件存储路径:/home/teacher/照片/2024届学生/一年级/三班/") + name;
    label->SetCaption(caption);
    auto *l = static_cast<QLabel *>(label->Widget());
    // Caption keeps the full text; only the widget's displayed text is shortened.
    EXPECT_EQ(label->Caption(), caption);
    EXPECT_TRUE(l->text().endsWith(name)) << l->text().toStdString();
    EXPECT_TRUE(l->text().startsWith(QStringLiteral("文件存储路径:/"))) << l->text().toStdString();
    // U+2026 is the horizontal ellipsis that marks where the middle was cut.
    EXPECT_TRUE(l->text().contains(QChar(0x2026)));
    // The shortened text must fit the contents rect, which is the width left after the label's
    // margins.
    EXPECT_LE(QFontMetrics(l->font()).horizontalAdvance(l->text()), l->contentsRect().width());
    EXPECT_EQ(l->toolTip(), caption);
    // The elided label must not be reported by ClippedCaptions.
    EXPECT_TRUE(ClippedCaptions(label).isEmpty());

    // Room enough: the whole caption, no tooltip.
    label->SetBounds(8, 8, 2000, 20);
    // At 2000 pixels the caption fits, so the text is restored in full and the tooltip cleared:
    // the label shortens its text again when it is resized.
    EXPECT_EQ(l->text(), caption);
    EXPECT_TRUE(l->toolTip().isEmpty());
}
