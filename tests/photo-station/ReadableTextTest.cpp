// Readable, whole captions and the main window's layout at its first show, on the screens the
// screen adaptation serves.
#include "KameritCaptionChecks.h"
#include "KameritFixture.h"

#include "vcl/ComCtrls.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QMouseEvent>

using namespace vcl;
using testsupport::ClippedOnEveryPage;
using testsupport::CutOff;

namespace {

class ReadableTextTest : public KameritTest, public ::testing::WithParamInterface<QSize> {
protected:
    void SetUp() override
    {
        screenWidth = GetParam().width();
        screenHeight = GetParam().height();
        KameritTest::SetUp();
    }

    static std::vector<TForm *> Windows()
    {
        return {Form1, Form2, Form3, Form4, Form5, Form7, Form9, Form10, Form11, excelopen, Form12, Form13};
    }
};


std::string SizeName(const ::testing::TestParamInfo<QSize> &info)
{
    return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
}

} // namespace

// Every window, shown on the screen: no caption cut off, no control cut off by its parent, no font
// drawn below 9 points (12 pixels at 96 dpi), whatever the adaptation made of the design's font
// sizes.
TEST_P(ReadableTextTest, EveryCaptionAndControlShowsWholeAndNoFontIsDrawnBelowNinePoints)
{
    Start();
    for (TForm *form : Windows()) {
        form->ShowForm();
        const QStringList clipped = ClippedOnEveryPage(form) + CutOff(form);
        EXPECT_TRUE(clipped.isEmpty()) << form->Name.toStdString() << ": " << clipped.join(QLatin1Char('\n')).toStdString();
        for (int i = 0; i < form->ControlCount(); ++i) {
            ForEachControl(form->Controls(i), [&](TControl *c) {
                if (c->HasFont()) {
                    EXPECT_GE(c->Widget()->font().pixelSize(), 12) << c->Name.toStdString();
                }
            });
        }
    }
    if (GetParam().width() <= 1280) {
        // The adaptation's own figures stay: 8 points become 6 at 60 pixels per inch.
        EXPECT_EQ(Form1->Edit1->Font().PixelsPerInch(), 60);
        EXPECT_LT(Form1->Edit1->Font().Height(), 12);
    }
}

// The first show lays the main window out as a resize does: the view fills its area, the whole
// crop box shows, and the status line lies along the bottom of the zoom bar.
TEST_P(ReadableTextTest, FirstShowFillsTheViewAndShowsTheWholeCropBox)
{
    Start();
    EXPECT_EQ(Form1->ScrollBox1->Width(), Form1->Panel1->Width() - 6);
    EXPECT_EQ(Form1->ScrollBox1->Height(), Form1->Panel1->Height() - Form1->Panel3->Height());
    EXPECT_EQ(Form1->Image1->BoundsRect().topLeft(), QPoint(0, 0));
    const QRect view(QPoint(0, 0), Form1->ScrollBox1->AlignRect().size());
    EXPECT_TRUE(view.contains(Form1->RzPanel1->BoundsRect())) << view.width() << "x" << view.height();
    EXPECT_EQ(Form1->RzPanel1->BoundsRect().size(), QSize(390, 480));

    TLabel *status = Form1->Label4;
    EXPECT_EQ(status->Top() + status->Height(), Form1->Panel3->Height());
    EXPECT_EQ(status->Width(), Form1->Panel3->Width());
    EXPECT_EQ(status->Left(), 0);
}

// Each hint shows whole in the part of the status line the buttons leave free.
TEST_P(ReadableTextTest, EveryHintShowsWholeInTheStatusLine)
{
    Start();
    const int room = Form1->Button3->Left() - Form1->Label4->Left();
    int hints = 0;
    ForEachControl(Form1, [&](TControl *c) {
        if (!c->OnMouseMove)
            return;
        Form1->Label4->SetCaption(QString());
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(c->Widget(), &move);
        const QString hint = Form1->Label4->Caption();
        ASSERT_FALSE(hint.isEmpty()) << c->Name.toStdString();
        ++hints;
        EXPECT_LE(QFontMetrics(Form1->Label4->Widget()->font()).horizontalAdvance(hint), room) << hint.toStdString();
        EXPECT_EQ(Form1->Label4->CaptionShortfall(), QSize(0, 0)) << hint.toStdString();
    });
    EXPECT_EQ(hints, 23);
}

INSTANTIATE_TEST_SUITE_P(Screens, ReadableTextTest,
                         ::testing::Values(QSize(1024, 768), QSize(1280, 1024), QSize(1366, 768), QSize(1920, 1080)),
                         SizeName);
