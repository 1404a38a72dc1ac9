// The work picture: zoom slider, zoom text, the view and the open-picture button.
#include "KameritFixture.h"
#include "PictureRoutines.h"
#include "ColourOffsets.h"
#include "TestSupport.h"

#include "graphics/Bmp.h"
#include "graphics/Jpeg.h"
#include "vcl/WindowLong.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

using graphics::Bitmap;
using namespace vcl;
using testsupport::WriteFileIn;

namespace {

// Builds a w x h 24-bit test picture whose three bytes per pixel are computed from x and y. The
// same arguments always give equal bitmaps, neighbouring pixels differ, and the uint8_t casts make
// the values wrap at 256.
Bitmap Pattern(int w, int h)
{
    Bitmap bmp(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Three bytes per pixel, so pixel x starts 3 * x bytes into its scan line.
            uint8_t *p = bmp.ScanLine(y) + 3 * x;
            p[0] = uint8_t(x * 7 + y);
            p[1] = uint8_t(y * 5);
            p[2] = uint8_t((x ^ y) * 3);
        }
    return bmp;
}

// Gives the expected zoom result: the source resampled by ResampleBitmap into a fresh w x h
// bitmap, so tests can compare views with == rather than within a tolerance.
Bitmap Resampled(const Bitmap &source, int w, int h)
{
    Bitmap target(w, h);
    ResampleBitmap(target, source);
    return target;
}

// Reads the view control's current picture back as a Bitmap, so it can be compared exactly with
// WorkBitmap or with a resampled copy.
Bitmap ViewPixels()
{
    return Bitmap::FromQImage(Form1->Image1->Picture());
}


// Encodes image into memory in the given Qt format at quality 95. A failed save is reported
// through EXPECT_TRUE, and the bytes written so far are still returned.
QByteArray Encoded(const QImage &image, const char *format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, 95));
    return data;
}

class WorkPictureTest : public KameritTest {
protected:
    void SetUp() override
    {
        // Start runs after the base fixture's SetUp. ui.Clear then drops whatever start-up
        // recorded, so each test's ui.records and ui.Texts checks see only its own messages.
        KameritTest::SetUp();
        Start();
        ui.Clear();
    }

    // Moves the slider; a position it already has runs the change handler as a move would.
    void Zoom(int z)
    {
        if (Form1->TrackBar1->Position() == z)
            Invoke([&] { Form1->TrackBar1Change(Form1->TrackBar1); });
        else
            Form1->TrackBar1->SetPosition(z);
    }

    // Reads the crop panel's extended window style, which the zoom handler overwrites. Tests seed
    // a value first to see whether that step ran.
    long ExStyle() const { return win32::GetWindowLong(Form1->RzPanel1, win32::GWL_EXSTYLE); }

    // Opens a file with "打开图片".
    void Open(const QString &path)
    {
        // Queues the path as the answer to the next file request, then clicks the button that asks
        // for a file.
        ui.files.push_back({path});
        Form1->RzBitBtn9->Click();
    }

    // Each test gets its own temporary directory for the picture files it writes.
    QTemporaryDir files;
};

} // namespace

// Expected view sizes are the picture size times z / 100, truncated: 640 x 481 at 130 gives 832 x
// 625.3, so 625; 33 x 17 at 15 gives 4.95 x 2.55, so 4 x 2; 640 x 480 at 1 gives 6.4 x 4.8, so 6 x
// 4.
TEST_F(WorkPictureTest, ZoomSizesAreTruncatedAndTheViewHoldsTheResampledPixels)
{
    struct Case { int w, h, z, viewW, viewH; } cases[] = {
        {640, 480, 100, 640, 480}, {640, 480, 130, 832, 624}, {640, 480, 200, 1280, 960},
        {640, 481, 130, 832, 625}, {33, 17, 15, 4, 2},         {640, 480, 1, 6, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.z);
        *WorkBitmap = Pattern(c.w, c.h);
        Zoom(c.z);
        EXPECT_EQ(Form1->Image1->Width(), c.viewW);
        EXPECT_EQ(Form1->Image1->Height(), c.viewH);
        const Bitmap view = ViewPixels();
        // The view must equal a fresh resample of the work picture at the truncated size.
        EXPECT_TRUE(view == Resampled(*WorkBitmap, c.viewW, c.viewH));
        // The zoom only reads the work picture and never writes to it.
        EXPECT_TRUE(*WorkBitmap == Pattern(c.w, c.h)) << "the zoom changed the work picture";
        if (c.z == 100) {
            // At 100 the resample reproduces the work picture unchanged.
            EXPECT_TRUE(view == *WorkBitmap);
        }
    }
    // None of the cases may raise a message.
    EXPECT_TRUE(ui.records.isEmpty());
}

TEST_F(WorkPictureTest, ZoomTextRoundsHalvesUpAndAnEmptyPictureOnlyChangesTextAndStyle)
{
    // The work picture is empty here. The picture and bounds are recorded to show that zooming
    // leaves them as they were.
    const QImage before = Form1->Image1->Picture();
    const QRect bounds = Form1->Image1->BoundsRect();
    // The text is z / 100 with one decimal and halves rounded up: 45 is 0.45, shown as 0.5; 44 is
    // 0.44, shown as 0.4; 195 is 1.95, shown as 2.0; 4 is 0.04, shown as 0.0.
    const struct { int z; const char *text; } cases[] = {
        {0, "0.0倍"}, {1, "0.0倍"}, {4, "0.0倍"}, {5, "0.1倍"}, {15, "0.2倍"}, {44, "0.4倍"},
        {45, "0.5倍"}, {100, "1.0倍"}, {130, "1.3倍"}, {194, "1.9倍"}, {195, "2.0倍"}, {200, "2.0倍"},
    };
    for (const auto &c : cases) {
        // Seeds a style that the zoom handler must replace with 0x80, even when there is no
        // picture.
        win32::SetWindowLong(Form1->RzPanel1, win32::GWL_EXSTYLE, 0x40008);
        Zoom(c.z);
        EXPECT_EQ(Form1->Edit3->Text(), QString::fromUtf8(c.text)) << c.z;
        EXPECT_EQ(ExStyle(), 0x80) << c.z;
    }
    EXPECT_TRUE(Form1->Image1->Picture().isNull());
    EXPECT_EQ(Form1->Image1->BoundsRect(), bounds);
    // An unchanged cacheKey means the view's QImage was not replaced.
    EXPECT_EQ(before.cacheKey(), Form1->Image1->Picture().cacheKey());
}

TEST_F(WorkPictureTest, ZoomBelowTwoPixelsShowsTheWorkPictureAndAnOversizedZoomIsRefused)
{
    *WorkBitmap = Pattern(40, 30);
    // Starts from a 52 x 39 view, so each following zoom has a different size to undo.
    Zoom(130);
    // 40 x 30 at 4 % is 1 x 1, at 0 % nothing: the view shows the work picture itself, also one
    // that changed since the last zoom.
    for (int z : {4, 0, 6}) {
        SCOPED_TRACE(z);
        // Changing the first byte each round shows the view comes from the current work picture,
        // not from an earlier copy.
        WorkBitmap->ScanLine(0)[0] = uint8_t(z);
        win32::SetWindowLong(Form1->RzPanel1, win32::GWL_EXSTYLE, 0);
        // At 6 the size is 2.4 x 1.8, truncated to 2 x 1. One side under two pixels is enough for
        // the work picture to be shown unscaled.
        Zoom(z);
        EXPECT_EQ(Form1->Image1->Width(), 40);
        EXPECT_EQ(Form1->Image1->Height(), 30);
        EXPECT_TRUE(ViewPixels() == *WorkBitmap);
        EXPECT_EQ(ExStyle(), 0x80);
    }
    Zoom(7); // 2 x 2
    EXPECT_EQ(Form1->Image1->Width(), 2);
    EXPECT_TRUE(ViewPixels() == Resampled(*WorkBitmap, 2, 2));
    EXPECT_TRUE(ui.records.isEmpty());

    // 20002 x 20002 at 200 % is over 400 million pixels. The big picture is never touched.
    Zoom(100);
    // The 40 x 30 view at 100 is kept, to show that the refused zoom leaves it alone.
    const Bitmap small = ViewPixels();
    *WorkBitmap = Bitmap(10001, 10001);
    win32::SetWindowLong(Form1->RzPanel1, win32::GWL_EXSTYLE, 0);
    Zoom(200);
    // Exactly one error is raised, and its text names the refused size.
    ASSERT_EQ(ui.Texts(QStringLiteral("error")).size(), 1);
    EXPECT_TRUE(ui.Texts(QStringLiteral("error"))[0].contains(QStringLiteral("20002 x 20002")));
    EXPECT_EQ(Form1->Image1->Width(), 40);
    EXPECT_TRUE(ViewPixels() == small);
    EXPECT_EQ(ExStyle(), 0) << "the window style step runs only after a zoom without error";
    // The zoom field still tells the zoom on screen.
    EXPECT_EQ(Form1->Edit3->Text(), QStringLiteral("1.0倍"));
}

TEST_F(WorkPictureTest, GrooveClicksAndPageKeysLeaveTheZoomWhereItIs)
{
    *WorkBitmap = Pattern(40, 30);
    // The track bar is backed by a QSlider, so real Qt mouse and key events can be sent to it.
    auto *slider = static_cast<QSlider *>(Form1->TrackBar1->Widget());
    ASSERT_TRUE(slider->isVisible());
    Zoom(130);
    // Where the groove lies in the slider.
    QStyleOptionSlider opt;
    opt.initFrom(slider);
    opt.subControls = QStyle::SC_All;
    opt.orientation = slider->orientation();
    opt.minimum = slider->minimum();
    opt.maximum = slider->maximum();
    opt.sliderPosition = opt.sliderValue = slider->value();
    opt.tickPosition = slider->tickPosition();
    opt.tickInterval = slider->tickInterval();
    opt.pageStep = slider->pageStep();
    opt.singleStep = slider->singleStep();
    const QRect groove = slider->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, slider);
    ASSERT_FALSE(groove.isEmpty());
    auto click = [&](QPoint at) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // Positions are local to the slider, with the matching global point. The release
            // carries no held buttons.
            QMouseEvent e(type, QPointF(at), QPointF(slider->mapToGlobal(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(slider, &e);
        }
    };
    auto key = [&](int k) {
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent e(type, k, Qt::NoModifier);
            QApplication::sendEvent(slider, &e);
        }
    };
    // Clicks two pixels inside each end of the groove, away from the handle at 130, at spots where
    // a plain QSlider would page the value.
    for (int x : {groove.left() + 2, groove.right() - 2}) {
        click(QPoint(x, groove.center().y()));
        EXPECT_EQ(Form1->TrackBar1->Position(), 130) << x;
    }
    for (int k : {Qt::Key_PageUp, Qt::Key_PageDown}) {
        key(k);
        EXPECT_EQ(Form1->TrackBar1->Position(), 130) << k;
    }
    // The view is still 40 x 30 at 130, which is 52 wide.
    EXPECT_EQ(Form1->Image1->Width(), 52);
    key(Qt::Key_Right); // the slider does take these events
    // A single Right key moves the slider by one, to 131.
    EXPECT_EQ(Form1->TrackBar1->Position(), 131);
}

TEST_F(WorkPictureTest, ViewIsPaintedOneToOne)
{
    *WorkBitmap = Pattern(97, 61);
    Zoom(130);
    const QImage picture = Form1->Image1->Picture();
    // The view's picture is held 24-bit. Both sides are converted to RGB32 before they are
    // compared.
    ASSERT_EQ(picture.format(), QImage::Format_BGR888);
    // grab renders the widget as painted. Equal size and pixels mean the picture is drawn without
    // scaling or offset.
    const QImage painted = Form1->Image1->Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(painted.size(), picture.size());
    EXPECT_EQ(painted, picture.convertToFormat(QImage::Format_RGB32));
}

TEST_F(WorkPictureTest, SliderMouseHidesTheCropBoxAndCroppingTheViewCompoundsTheZoom)
{
    // A right-button press on the slider hides the crop box, and the release shows it again.
    Form1->TrackBar1->DoMouseDown(mbRight, 0, 5, 5);
    EXPECT_FALSE(Form1->RzPanel1->Visible());
    Form1->TrackBar1->DoMouseUp(mbRight, 0, 5, 5);
    EXPECT_TRUE(Form1->RzPanel1->Visible());
    Zoom(150); // by keyboard: the box stays
    EXPECT_TRUE(Form1->RzPanel1->Visible());

    // A crop takes the view's pixels as the work picture; the next zoom scales them again.
    *WorkBitmap = Pattern(100, 81);
    Zoom(130);
    *WorkBitmap = ViewPixels();
    EXPECT_EQ(WorkBitmap->Height(), 105);
    // Moving away and back makes 130 a real position change.
    Zoom(131);
    Zoom(130);
    // 130 x 105 at 130 is 169 x 136.5, truncated to 136. The zoom scales the cropped picture, not
    // the first one.
    EXPECT_EQ(Form1->Image1->Width(), 169);
    EXPECT_EQ(Form1->Image1->Height(), 136);
}

TEST_F(WorkPictureTest, ZoomImageStretchesOneControlIntoAnother)
{
    // Each of the 4 x 2 pixels gets its own colour, so any misplaced sample shows.
    QImage source(4, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            source.setPixel(x, y, qRgb(x * 60, y * 200, 7));
    Form1->Image1->SetPicture(source);
    // Both sides are doubled, so target pixel (x, y) must equal source pixel (x / 2, y / 2).
    Form1->ZoomImage(Form1->Image1, Form1->Image3, 8, 4);
    const QImage out = Form1->Image3->Picture();
    ASSERT_EQ(out.size(), QSize(8, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(out.pixel(x, y), source.pixel(x / 2, y / 2)) << x << "," << y;
    // The source control keeps its picture.
    EXPECT_EQ(Form1->Image1->Picture(), source);

    // One control as source and target at its own size: the same picture again.
    Form1->ZoomImage(Form1->Image3, Form1->Image3, 8, 4);
    EXPECT_EQ(Form1->Image3->Picture().convertToFormat(QImage::Format_RGB32), out.convertToFormat(QImage::Format_RGB32));
    // A zero width gives a null picture.
    Form1->ZoomImage(Form1->Image3, Form1->Image3, 0, 4);
    EXPECT_TRUE(Form1->Image3->Picture().isNull());
}

TEST_F(WorkPictureTest, OpenPictureShowsItAtItsOwnSizeWhateverTheZoom)
{
    // The cases are a colour JPEG, a grayscale JPEG, a palette BMP, and the same BMP under a .jpg
    // name. All four must open.
    const QByteArray jpeg = graphics::EncodeJpeg(Pattern(120, 90), 90);
    QImage gray(30, 20, QImage::Format_Grayscale8);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            gray.scanLine(y)[x] = uint8_t(x * 8);
    QImage indexed(16, 12, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(255, 0, 0), qRgb(0, 128, 255)});
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            indexed.setPixel(x, y, (x + y) % 2);

    struct Case { const char *name; QByteArray data; int w, h; } cases[] = {
        {"colour.JPG", jpeg, 120, 90},
        {"gray.jpg", Encoded(gray, "JPG"), 30, 20},
        {"palette.bmp", Encoded(indexed, "BMP"), 16, 12},
        {"bitmap-named.jpg", Encoded(indexed, "BMP"), 16, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = WriteFileIn(files, QString::fromLatin1(c.name), c.data);
        Open(path);
        EXPECT_TRUE(ui.Texts(QStringLiteral("error")).isEmpty()) << ui.Texts().join(QLatin1Char('\n')).toStdString();
        // The file request's filter and filter index are checked on every open.
        EXPECT_EQ(ui.lastFileRequest.filter, QStringLiteral("jpge|*.jpg|bmp|*.bmp|all|*.*"));
        EXPECT_EQ(ui.lastFileRequest.filterIndex, 1);
        ASSERT_EQ(WorkBitmap->Width(), c.w);
        ASSERT_EQ(WorkBitmap->Height(), c.h);
        // Whatever the source format, the work picture becomes 24-bit.
        EXPECT_EQ(WorkBitmap->Format(), graphics::PixelFormat::Bit24);
        EXPECT_TRUE(ViewPixels() == *WorkBitmap);
        EXPECT_EQ(Form1->Image1->Width(), c.w);
        EXPECT_EQ(Form1->Image1->Height(), c.h);
        // The slider keeps its place; the zoom field tells what the view shows.
        EXPECT_EQ(Form1->TrackBar1->Position(), 130);
        EXPECT_EQ(Form1->Edit3->Text(), QStringLiteral("1.0倍"));
        EXPECT_TRUE(Form1->RzBitBtn4->Enabled());
        EXPECT_TRUE(Form1->RzPanel1->Visible());
    }
    // The last two: red and blue-ish pixels from the palette, in B, G, R order.
    EXPECT_EQ(WorkBitmap->ScanLine(0)[2], 255);
    EXPECT_EQ(WorkBitmap->ScanLine(0)[3], 255);
    EXPECT_EQ(WorkBitmap->ScanLine(0)[4], 128);

    Open(WriteFileIn(files, QStringLiteral("gray2.jpg"), Encoded(gray, "JPG")));
    // Gray pixels become three equal bytes.
    for (int x = 0; x < 30; ++x) {
        const uint8_t *p = WorkBitmap->ScanLine(5) + 3 * x;
        ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << x;
    }
    // The next slider change zooms from the opened picture.
    Zoom(130);
    // 30 x 20 at 130 is 39 x 26.
    EXPECT_EQ(Form1->Image1->Width(), 39);
    EXPECT_EQ(Form1->Image1->Height(), 26);
    EXPECT_EQ(Form1->Edit3->Text(), QStringLiteral("1.3倍"));
}

// A picture that cannot be opened leaves nothing to crop: the picture shown before is not the
// one the operator meant, and must not become the next student's photo.
TEST_F(WorkPictureTest, FailedOpenLeavesNothingToCropAndCancelChangesNothing)
{
    // The failing inputs are half a JPEG, a JPEG with 40 bytes overwritten from its middle plus
    // the byte after them, plain text, an empty file, and a path that was never written.
    const QByteArray good = graphics::EncodeJpeg(Pattern(64, 48), 90);
    QByteArray corrupt = good;
    for (int i = good.size() / 2; i < good.size() / 2 + 40; ++i)
        corrupt[i] = char(0xFF);
    corrupt[good.size() / 2 + 40] = char(0xD9);
    const struct { const char *name; QByteArray data; } bad[] = {
        {"truncated.jpg", good.left(good.size() / 2)},
        {"corrupt.jpg", corrupt},
        {"text.jpg", QByteArray("not a picture")},
        {"empty.bmp", QByteArray()},
    };
    QStringList paths;
    for (const auto &b : bad)
        paths << WriteFileIn(files, QString::fromLatin1(b.name), b.data);
    paths << files.filePath(QStringLiteral("missing.jpg"));
    const QString shown = WriteFileIn(files, QStringLiteral("good.jpg"), good);

    // Each round first opens the good picture, so the failed open must clear a picture that was
    // really shown and enabled.
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        Open(shown);
        ASSERT_TRUE(Form1->RzBitBtn4->Enabled());
        // Clearing here makes the error count cover only the failed open.
        ui.Clear();
        Open(path);
        const QStringList errors = ui.Texts(QStringLiteral("error"));
        ASSERT_EQ(errors.size(), 1);
        // The error text names the file that failed.
        EXPECT_TRUE(errors[0].contains(path)) << errors[0].toStdString();
        EXPECT_TRUE(WorkBitmap->Empty());
        EXPECT_TRUE(Form1->Image1->Picture().isNull());
        EXPECT_FALSE(Form1->RzBitBtn4->Enabled());
        EXPECT_TRUE(Form1->RzPanel1->Visible());
        // A slider move has nothing to show either.
        Zoom(120);
        EXPECT_TRUE(Form1->Image1->Picture().isNull());
    }

    // Cancel: not even the crop box moves.
    Open(shown);
    ui.Clear();
    const Bitmap work = *WorkBitmap;
    // No path is queued, so the request goes unanswered. One "file" record is expected and nothing
    // else changes.
    Form1->RzBitBtn9->Click();
    EXPECT_EQ(ui.Texts(QStringLiteral("file")).size(), 1);
    EXPECT_TRUE(*WorkBitmap == work);
    EXPECT_TRUE(Form1->RzBitBtn4->Enabled());
    EXPECT_TRUE(Form1->RzPanel1->Visible());
}

TEST_F(WorkPictureTest, OpenPictureAppliesTheStoredOffsetsWhenTicked)
{
    // The pattern is saved as BMP so its pixels read back exactly and can be compared with an
    // offset copy.
    const QString path = WriteFileIn(files, QStringLiteral("p.bmp"), graphics::EncodeBmp(Pattern(20, 15)));
    // Stored red and blue offsets in the colour window. They are applied on open only while
    // CheckBox1 is ticked.
    Form11->TrackBarRed->SetPosition(40);
    Form11->TrackBarBlue->SetPosition(-30);
    Open(path);
    EXPECT_TRUE(*WorkBitmap == Pattern(20, 15)) << "not ticked";

    Form11->CheckBox1->SetChecked(true);
    Open(path);
    Bitmap expected = Pattern(20, 15);
    // Expected: the pattern with red +40, green 0 and blue -30, made by the same OffsetBitmapRGB
    // call.
    OffsetBitmapRGB(expected, expected, 40, 0, -30);
    EXPECT_TRUE(*WorkBitmap == expected);
    EXPECT_TRUE(ViewPixels() == expected);
    // After the offset the progress bar is hidden and stands at its maximum: 14 for a picture of
    // 15 rows.
    EXPECT_FALSE(RGBProgressBar->Visible());
    EXPECT_EQ(RGBProgressBar->Max(), 14);
    EXPECT_EQ(RGBProgressBar->Position(), 14);
}

TEST_F(WorkPictureTest, AZoomToTheSameSizeRewritesTheViewsPictureOnlyWhenNothingElseHoldsIt)
{
    *WorkBitmap = Pattern(64, 48);
    Zoom(130);
    // 64 x 48 at 130 is 83 x 62 (83.2 and 62.4 truncated). The address of the view's pixel buffer
    // is kept for the next check.
    const uchar *first = Form1->Image1->Picture().constBits();

    // Same size again (as after the colour window's OK): the same pixels memory, new pixels.
    *WorkBitmap = Pattern(48, 64);
    // The pixels differ but the size is again 64 x 48, so the view stays 83 x 62.
    WorkBitmap->SetSize(64, 48);
    Zoom(130);
    // The same buffer address means the existing QImage was written in place.
    EXPECT_EQ(Form1->Image1->Picture().constBits(), first);
    EXPECT_TRUE(ViewPixels() == Resampled(*WorkBitmap, 83, 62));

    // A copy of the view's picture held elsewhere keeps its pixels.
    const QImage held = Form1->Image1->Picture();
    const Bitmap heldPixels = ViewPixels();
    *WorkBitmap = Pattern(64, 48);
    OffsetBitmapRGB(*WorkBitmap, *WorkBitmap, 50, -20, 10);
    Zoom(130);
    EXPECT_TRUE(Bitmap::FromQImage(held) == heldPixels);
    EXPECT_NE(Form1->Image1->Picture().constBits(), held.constBits());
    EXPECT_TRUE(ViewPixels() == Resampled(*WorkBitmap, 83, 62));

    // Another size takes a new picture.
    Zoom(150);
    EXPECT_TRUE(ViewPixels() == Resampled(*WorkBitmap, 96, 72));
    EXPECT_TRUE(ui.records.isEmpty());
}
