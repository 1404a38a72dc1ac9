// The colour window: value labels, live preview, "确定" and "取消", the progress bar.
#include "KameritFixture.h"
#include "PictureRoutines.h"
#include "ColourOffsets.h"
#include "MainWindowCrop.h"

#include <QApplication>
#include <QMouseEvent>
#include <QProgressBar>

using graphics::Bitmap;
using namespace vcl;

namespace {

Bitmap Pattern(int w, int h)
{
    Bitmap bmp(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t *p = bmp.ScanLine(y) + 3 * x;
            p[0] = uint8_t(x * 9 + y);
            p[1] = uint8_t(250 - y);
            p[2] = uint8_t(x * 3 + 100);
        }
    return bmp;
}

Bitmap Offset(Bitmap bmp, int r, int g, int b)
{
    OffsetBitmapRGB(bmp, bmp, r, g, b);
    return bmp;
}

// A left click at the middle of a control, as the mouse gives it.
void ClickWithMouse(TControl *control)
{
    QWidget *w = control->Widget();
    const QPoint at = w->rect().center();
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
}

Bitmap Preview()
{
    return Bitmap::FromQImage(Form11->Image1->Picture());
}

class ColourWindowTest : public KameritTest {
protected:
    void SetUp() override
    {
        KameritTest::SetUp();
        Start();
        ui.Clear();
    }

    void SetOffsets(int r, int g, int b)
    {
        Form11->TrackBarRed->SetPosition(r);
        Form11->TrackBarGreen->SetPosition(g);
        Form11->TrackBarBlue->SetPosition(b);
    }
};

} // namespace

TEST_F(ColourWindowTest, ProgressBarSitsAtTheRightEndOfTheStatusBar)
{
    ASSERT_NE(RGBProgressBar, nullptr);
    EXPECT_EQ(RGBProgressBar->Owner(), Form11);
    EXPECT_EQ(RGBProgressBar->Parent(), Form11->StatusBar1);
    EXPECT_TRUE(RGBProgressBar->Visible());
    EXPECT_EQ(RGBProgressBar->Width(), 400);
    EXPECT_EQ(RGBProgressBar->Height(), Form11->StatusBar1->Height() - 4);
    EXPECT_EQ(RGBProgressBar->Left(), Form11->StatusBar1->Width() - 400);
    EXPECT_EQ(RGBProgressBar->Top(), 2);
}

TEST_F(ColourWindowTest, LabelsAndPreviewFollowTheSlidersWithoutAccumulating)
{
    // Slider changes with no picture: labels only.
    SetOffsets(25, 0, -25);
    EXPECT_EQ(Form11->LabelRedValue->Caption(), QStringLiteral("+25"));
    EXPECT_EQ(Form11->LabelGreenValue->Caption(), QStringLiteral("0"));
    EXPECT_EQ(Form11->LabelBlueValue->Caption(), QStringLiteral("-25"));
    Form11->ShowForm();
    EXPECT_TRUE(Form11->Image1->Picture().isNull());

    // The window is open with an empty preview when a picture arrives: the preview is taken
    // again at the new size before anything is written into it.
    *WorkBitmap = Pattern(64, 48);
    const Bitmap work = *WorkBitmap;
    Form11->TrackBarRed->SetPosition(50);
    EXPECT_EQ(Form11->LabelRedValue->Caption(), QStringLiteral("+50"));
    EXPECT_TRUE(Preview() == Offset(work, 50, 0, -25));
    EXPECT_EQ(Form11->Image1->Width(), 64);
    EXPECT_EQ(Form11->Image1->Height(), 48);
    Form11->TrackBarRed->SetPosition(80);
    EXPECT_TRUE(Preview() == Offset(work, 80, 0, -25));
    SetOffsets(0, 0, 0);
    EXPECT_TRUE(Preview() == work);
    EXPECT_TRUE(*WorkBitmap == work) << "the preview changed the work picture";

    // A larger and then a smaller picture while the window stays open.
    for (QSize size : {QSize(130, 97), QSize(9, 5)}) {
        *WorkBitmap = Pattern(size.width(), size.height());
        Form11->TrackBarGreen->SetPosition(size.width() % 50 + 1);
        EXPECT_TRUE(Preview() == Offset(*WorkBitmap, 0, size.width() % 50 + 1, 0)) << size.width();
        EXPECT_EQ(Form11->Image1->Width(), size.width());
    }
    EXPECT_TRUE(ui.records.isEmpty());
}

TEST_F(ColourWindowTest, OpeningTheWindowShowsTheCurrentOffsets)
{
    *WorkBitmap = Pattern(30, 20);
    SetOffsets(-40, 10, 60);
    Form11->ShowForm();
    EXPECT_TRUE(Preview() == Offset(*WorkBitmap, -40, 10, 60));
    Form11->ButtonCancel->Click();

    // Reopened after the picture changed: the new picture, with the offsets.
    *WorkBitmap = Pattern(31, 21);
    Form11->ShowForm();
    EXPECT_TRUE(Preview() == Offset(*WorkBitmap, -40, 10, 60));
}

TEST_F(ColourWindowTest, OkAppliesTheOffsetsOnceMoreEachTimeAndClosesCancelKeepsThePositions)
{
    *WorkBitmap = Pattern(40, 30);
    const Bitmap original = *WorkBitmap;
    Form11->ShowForm();
    Form11->TrackBarRed->SetPosition(20);
    Form11->ButtonOKRGBChange->Click();
    EXPECT_FALSE(Form11->IsShowing());
    EXPECT_TRUE(*WorkBitmap == Offset(original, 20, 0, 0));
    EXPECT_FALSE(RGBProgressBar->Visible());
    EXPECT_EQ(RGBProgressBar->Max(), 29);
    EXPECT_EQ(RGBProgressBar->Position(), 29);

    Form11->ShowForm();
    Form11->ButtonOKRGBChange->Click();
    EXPECT_TRUE(*WorkBitmap == Offset(original, 40, 0, 0));

    Form11->ShowForm();
    SetOffsets(0, -7, 3);
    Form11->ButtonCancel->Click();
    EXPECT_FALSE(Form11->IsShowing());
    EXPECT_TRUE(*WorkBitmap == Offset(original, 40, 0, 0));
    EXPECT_EQ(Form11->TrackBarGreen->Position(), -7);
    EXPECT_EQ(Form11->TrackBarBlue->Position(), 3);

    // Offsets 0, 0, 0 leave every byte; a one-row picture puts the bar at 0 of 0, not busy.
    *WorkBitmap = Pattern(12, 1);
    SetOffsets(0, 0, 0);
    Form11->ShowForm();
    Form11->ButtonOKRGBChange->Click();
    EXPECT_TRUE(*WorkBitmap == Pattern(12, 1));
    EXPECT_EQ(RGBProgressBar->Max(), 0);
    EXPECT_EQ(RGBProgressBar->Position(), 0);
    auto *bar = static_cast<QProgressBar *>(RGBProgressBar->Widget());
    EXPECT_NE(bar->minimum(), bar->maximum());

    // No picture: nothing changes, the window closes.
    *WorkBitmap = Bitmap();
    RGBProgressBar->SetVisible(true);
    Form11->ShowForm();
    Form11->TrackBarRed->SetPosition(90);
    Form11->ButtonOKRGBChange->Click();
    EXPECT_FALSE(Form11->IsShowing());
    EXPECT_TRUE(WorkBitmap->Empty());
    EXPECT_TRUE(RGBProgressBar->Visible());
    EXPECT_TRUE(ui.records.isEmpty());
}

TEST_F(ColourWindowTest, OkRefreshesTheMainViewSoThatItShowsWhatTheCropTakes)
{
    // Shown at its own size: the view shows the changed picture 1:1.
    *WorkBitmap = Pattern(50, 40);
    Form1->TrackBar1->SetPosition(100);
    Form1->TrackBar1->SetPosition(130);
    Form1->Image1->SetBounds(0, 0, 50, 40);
    Form1->Image1->SetPicture(WorkBitmap->ToQImage());
    SetOffsets(0, 0, -60);
    Form11->ButtonOKRGBChange->Click();
    EXPECT_TRUE(Bitmap::FromQImage(Form1->Image1->Picture()) == *WorkBitmap);
    EXPECT_EQ(Form1->Image1->Width(), 50);

    // Zoomed: the view is zoomed again from the changed picture.
    Form1->TrackBar1->SetPosition(150);
    SetOffsets(30, 0, 0);
    Form11->ButtonOKRGBChange->Click();
    Bitmap zoomed(75, 60);
    ResampleBitmap(zoomed, *WorkBitmap);
    EXPECT_TRUE(Bitmap::FromQImage(Form1->Image1->Picture()) == zoomed);
    EXPECT_EQ(*WorkBitmap == Offset(Offset(Pattern(50, 40), 0, 0, -60), 30, 0, 0), true);
}

TEST_F(ColourWindowTest, OkAtAZoomUnderTwoPixelsShowsAndCropsTheChangedPicture)
{
    *WorkBitmap = Pattern(50, 40);
    Form1->RzBitBtn4->SetEnabled(true);
    Form1->TrackBar1->SetPosition(150);
    Form1->TrackBar1->SetPosition(1); // 0 x 0 pixels: the view shows the work picture itself
    Form11->ShowForm();
    SetOffsets(0, 0, -60);
    ClickWithMouse(Form11->ButtonOKRGBChange);
    EXPECT_FALSE(Form11->IsShowing());
    const Bitmap changed = Offset(Pattern(50, 40), 0, 0, -60);
    ASSERT_TRUE(*WorkBitmap == changed);
    EXPECT_TRUE(Bitmap::FromQImage(Form1->Image1->Picture()) == changed);

    // The crop takes the view: the changed picture.
    SetCropBoxSize(20, 10);
    Form1->RzPanel1->SetBounds(5, 6, 20, 10);
    ClickWithMouse(Form1->RzBitBtn4);
    EXPECT_TRUE(*WorkBitmap == changed);
    EXPECT_TRUE(Bitmap::FromQImage(Form1->Image3->Picture()) == CutFromPicture(changed, 5, 6, 20, 10));
}
