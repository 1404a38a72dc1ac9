// The main window's camera: the preview at start and its release at exit, "链接摄像头",
// "拍照( &T )" through both back-ends, "设置摄像头", and the guide band and red frame.
#include "CameraSupport.h"
#include "KameritFixture.h"
#include "TestSupport.h"

#include "ColourOffsets.h"
#include "capture/SimulatedCamera.h"
#include "graphics/Bmp.h"

#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>

using namespace vcl;
using capture::SimulatedCamera;
using testsupport::HoldElsewhere;
using testsupport::PumpUntil;
using testsupport::WhenDialogOpens;

namespace {

class CameraTest : public KameritTest {
protected:
    // Starts the program with these cameras (640 x 480 each).
    void StartWith(const QStringList &names)
    {
        devices = names;
        // The override has to be in place before Start, because the program lists and opens its
        // cameras while starting; the names become cameras 0, 1, ... in the order given, so
        // "Front" is camera 0 and /dev/video0.
        capture::SetVideoInputDevicesOverride(&devices);
        Start();
        // Drops whatever start-up recorded, so a test's checks of ui see only what its own steps
        // caused.
        ui.Clear();
    }
    // The simulated camera behind the override that StartWith sets; it is only usable while an
    // override is set.
    SimulatedCamera &Camera() { return *capture::VideoInputDevicesOverride(); }

    // Sends a real left click to the control's widget, so the program's own click handler runs the
    // way a user would trigger it.
    void ClickButton(TControl *button) { QTest::mouseClick(button->Widget(), Qt::LeftButton); }

    // A known picture in the work picture and the view, as after "打开图片".
    void PutKnownPicture()
    {
        *WorkBitmap = graphics::Bitmap(40, 30);
        WorkBitmap->Fill(1, 2, 3);
        ZoomWorkBitmap();
        // Disabled here so that finding RzBitBtn4 enabled later can only come from a capture that
        // took a frame.
        Form1->RzBitBtn4->SetEnabled(false);
    }

    // Waits until the capture graph has taken frame `n` of camera `node`.
    bool GraphShows(int node, quint32 frames)
    {
        // Frames are numbered from 0, so after producing `frames` of them the newest is frames -
        // 1; GraphShows(1, 2) produces frames 0 and 1 on camera 1 and waits for frame 1.
        Camera().Produce(node, int(frames));
        // The graph's device takes frames on its own thread of events, so the test pumps until it
        // reports the newest one instead of checking once.
        return PumpUntil([&] {
            // Device() can be null before the graph is built, hence the check before reading
            // FramesTaken.
            capture::CaptureDevice *d = Form1->FilterGraph1->Device();
            return d && d->FramesTaken() > 0 &&
                   d->Frame() == SimulatedCamera::Converted(SimulatedCamera::kYuyv, 640, 480, frames - 1);
        });
    }
};

} // namespace

TEST_F(CameraTest, StartOpensThePreviewOnTheFirstCameraAndExitReleasesIt)
{
    // Two cameras, so the checks below can show that the preview picks the first and that exit
    // closes both.
    StartWith({QStringLiteral("Front"), QStringLiteral("Back")});
    EXPECT_TRUE(Form1->VideoCap1->DriverOpen());
    EXPECT_TRUE(Form1->VideoCap1->VideoPreview());
    EXPECT_EQ(Form1->VideoCap1->DriverName(), QStringLiteral("Front"));
    // The video window stays hidden while the capture control previews; the next test expects it
    // shown when that preview is refused.
    EXPECT_FALSE(Form1->VideoWindow1->Visible());
    EXPECT_TRUE(Form1->RzBitBtn1->Enabled());
    // GraphRunning stays 0 until "链接摄像头" builds a graph that plays, after which the tests expect
    // -1.
    EXPECT_EQ(Form1->GraphRunning, 0);
    // BuffersHeld shows the preview really streams from camera 0 and is not merely connected.
    EXPECT_TRUE(Camera().BuffersHeld(0));
    // Destroying the forms stands for program exit; afterwards neither camera may keep an open
    // handle.
    Application->DestroyForms();
    EXPECT_EQ(Camera().OpenHandles(0), 0);
    EXPECT_EQ(Camera().OpenHandles(1), 0);
}

TEST_F(CameraTest, ACameraThatCannotBeOpenedAtStartPassesSilently)
{
    // Listed, but refused when the capture control connects.
    devices = {QStringLiteral("Front")};
    capture::SetVideoInputDevicesOverride(&devices);
    // The injected failure hits the format query made while the capture control connects, so start
    // runs with the driver refused.
    Camera().FailNext(0, QStringLiteral("VIDIOC_G_FMT"), EIO);
    Start();
    EXPECT_FALSE(Form1->VideoCap1->DriverOpen());
    EXPECT_TRUE(Form1->VideoWindow1->Visible());
    // The refused camera is still listed for "链接摄像头".
    EXPECT_EQ(Form1->ListBox1->Items().Count(), 1);
    EXPECT_TRUE(ui.Texts(QStringLiteral("error")).isEmpty());
    Application->DestroyForms();

    // Another program streams from the camera: connected, but no live picture, and no wait.
    capture::CaptureDevice other;
    // A second device object on /dev/video0 claims the stream before the program starts, so the
    // preview cannot get buffers.
    ASSERT_TRUE(other.Open(QStringLiteral("/dev/video0")));
    ASSERT_TRUE(other.StartStreaming());
    // Clears the first start's records before the second start.
    ui.Clear();
    Start();
    EXPECT_TRUE(Form1->VideoCap1->DriverOpen());
    EXPECT_FALSE(Form1->VideoCap1->VideoPreview());
    // Hidden here, unlike the refused case above, because the capture control did connect.
    EXPECT_FALSE(Form1->VideoWindow1->Visible());
    EXPECT_TRUE(ui.Texts(QStringLiteral("error")).isEmpty());
    // No box, but the picture area says why it stays black.
    EXPECT_EQ(Form1->VideoCap1->CaptureWindowHandle()->Notice(), QStringLiteral("无法打开摄像头:摄像设备正被其他程序使用."));
    Application->DestroyForms();
}

TEST_F(CameraTest, StillCaptureThroughTheStillFrameFile)
{
    StartWith({QStringLiteral("Front")});
    // The current directory is elsewhere, as after a picture was opened from there.
    QTemporaryDir elsewhere;
    // Kept so the working directory can be restored right after the click, before any check can
    // fail and leave the run in the temporary folder.
    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(elsewhere.path());
    // The checkbox and trackbars on Form11 turn on colour offsets of +10 red and -20 blue, which
    // capture must apply to the taken frame.
    Form11->CheckBox1->SetChecked(true);
    Form11->TrackBarRed->SetPosition(10);
    Form11->TrackBarBlue->SetPosition(-20);
    // Frames 0 to 2; the capture below must give frame 2.
    Camera().Produce(0, 3);

    ClickButton(Form1->RzBitBtn1);
    QDir::setCurrent(oldCurrent);
    EXPECT_TRUE(ui.records.isEmpty());
    // `dir` is the program folder; the still frame file has to land there, not in the current
    // directory.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Capture.bmp"))));
    EXPECT_FALSE(QFile::exists(elsewhere.filePath(QStringLiteral("Capture.bmp"))));
    // The newest frame, with the offsets applied once.
    graphics::Bitmap expected = SimulatedCamera::Converted(SimulatedCamera::kYuyv, 640, 480, 2);
    // The arguments 10, 0, -20 are the red, green and blue offsets matching the trackbar positions
    // above.
    OffsetBitmapRGBInPlace(expected, 10, 0, -20, nullptr);
    EXPECT_EQ(*WorkBitmap, expected);
    // 832 x 624 is the 640 x 480 frame times 1.3, the size the view is expected to show it at.
    EXPECT_EQ(Form1->Image1->Width(), 832);
    EXPECT_EQ(Form1->Image1->Height(), 624);
    EXPECT_TRUE(Form1->RzBitBtn4->Enabled());
}

TEST_F(CameraTest, CaptureWithoutAFrameChangesNothing)
{
    // Each case sets up one way for capture to find no usable frame; the loop checks the same
    // outcome for all of them.
    const struct {
        const char *what;
        QStringList cameras;
        std::function<void()> arrange;
    } cases[] = {
        {"no camera", {}, [] {}},
        {"preview gone",
         {QStringLiteral("Front")},
         [this] {
             // Unplugging ends the preview only once events are processed, so the case waits for
             // VideoPreview to turn false.
             Camera().Unplug(0);
             PumpUntil([] { return !Form1->VideoCap1->VideoPreview(); });
         }},
        {"still file cannot be written",
         {QStringLiteral("Front")},
         [this] {
             Camera().Produce(0);
             // Pointing the program folder at a directory that does not exist makes writing
             // Capture.bmp fail even though a frame is there.
             SetProgramFolder(dir.filePath(QStringLiteral("missing")));
         }},
        {"graph not playing",
         {QStringLiteral("Front")},
         [this] {
             // Another program holds the camera when "链接摄像头" builds the graph.
             capture::CaptureDevice other;
             // The first connect plays (-1); stopping that graph lets `other` claim the camera, so
             // the second connect fails and leaves GraphRunning at 0.
             ClickButton(Form1->Button2);
             ASSERT_EQ(Form1->GraphRunning, -1);
             Form1->FilterGraph1->Stop();
             ASSERT_TRUE(other.Open(QStringLiteral("/dev/video0")));
             ASSERT_TRUE(other.StartStreaming());
             ClickButton(Form1->Button2);
             EXPECT_EQ(Form1->GraphRunning, 0);
         }},
        {"graph without a frame",
         {QStringLiteral("Front")},
         [this] {
             // The graph plays but the camera never produces, so there is no frame to take.
             ClickButton(Form1->Button2);
             EXPECT_EQ(Form1->GraphRunning, -1);
         }},
    };
    for (const auto &c : cases) {
        // Each case gets a fresh program, since the previous iteration destroyed the forms and
        // cleared the override.
        StartWith(c.cameras);
        Form11->CheckBox1->SetChecked(true);
        Form11->TrackBarRed->SetPosition(10);
        PutKnownPicture();
        // Copies of the work picture and of the view, taken before arrange, so any change made by
        // the failed capture shows up.
        const graphics::Bitmap before = *WorkBitmap;
        const QImage view = Form1->Image1->Picture();
        c.arrange();
        // Clears records from arrange, such as the failed connect in "graph not playing", so only
        // the capture's own message is compared.
        ui.Clear();
        ClickButton(Form1->RzBitBtn1);
        EXPECT_EQ(ui.Texts(), QStringList{QStringLiteral("请连接摄像设备!")}) << c.what;
        EXPECT_EQ(*WorkBitmap, before) << c.what;
        EXPECT_EQ(Form1->Image1->Picture(), view) << c.what;
        EXPECT_FALSE(Form1->RzBitBtn4->Enabled()) << c.what;
        // Restores the folder the third case moved, so later cases and tests write to `dir` again.
        SetProgramFolder(dir.path());
        Application->DestroyForms();
        // Cleared so the next StartWith sets the override afresh with that case's cameras.
        capture::SetVideoInputDevicesOverride(nullptr);
    }
}

TEST_F(CameraTest, ConnectBuildsTheGraphForTheChosenDevice)
{
    StartWith({QStringLiteral("Front"), QStringLiteral("Back")});
    // Chooses "Back", so the graph has to open camera 1 while the capture control's preview held
    // camera 0.
    Form1->ListBox1->SetItemIndex(1);
    // The overlay is expected at the video window's size, so the window is given 256 x 194 before
    // connecting.
    Form1->VideoWindow1->SetBounds(Form1->VideoWindow1->Left(), Form1->VideoWindow1->Top(), 256, 194);
    ClickButton(Form1->Button2);
    EXPECT_TRUE(ui.records.isEmpty());
    EXPECT_EQ(Form1->GraphRunning, -1);
    EXPECT_TRUE(Form1->VideoWindow1->Visible());
    // The capture control let go of the first camera; the graph streams from the second.
    EXPECT_FALSE(Form1->VideoCap1->DriverOpen());
    EXPECT_EQ(Camera().OpenHandles(0), 0);
    EXPECT_TRUE(Camera().BuffersHeld(1));

    // The red frame (0, 38)-(256, 156) over the whole picture; silver is transparent.
    const QImage overlay = Form1->VideoWindow1->Overlay();
    ASSERT_EQ(overlay.size(), QSize(256, 194));
    EXPECT_EQ(Form1->VideoWindow1->OverlayDestination(), QRectF(0, 0, 1, 1));
    // Points on the top edge (y 38), the left edge (x 0) and the bottom edge (y 155, the last row
    // before 156) are red; the centre and the band above are fully transparent.
    EXPECT_EQ(overlay.pixel(100, 38), qRgb(255, 0, 0));
    EXPECT_EQ(overlay.pixel(0, 100), qRgb(255, 0, 0));
    EXPECT_EQ(overlay.pixel(100, 155), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(overlay.pixel(100, 100)), 0);
    EXPECT_EQ(qAlpha(overlay.pixel(100, 20)), 0);

    // The grabber's frame becomes the work picture, 32 bits turned into 24.
    ASSERT_TRUE(GraphShows(1, 2));
    ClickButton(Form1->RzBitBtn1);
    EXPECT_EQ(*WorkBitmap, SimulatedCamera::Converted(SimulatedCamera::kYuyv, 640, 480, 1));
    EXPECT_EQ(WorkBitmap->Format(), graphics::PixelFormat::Bit24);
    EXPECT_TRUE(Form1->RzBitBtn4->Enabled());

    // Again, on the other camera: the graph is built anew and the first one released.
    Form1->ListBox1->SetItemIndex(0);
    ClickButton(Form1->Button2);
    EXPECT_EQ(Form1->GraphRunning, -1);
    EXPECT_FALSE(Camera().BuffersHeld(1));
    EXPECT_EQ(Camera().OpenHandles(1), 0);
    EXPECT_TRUE(Camera().BuffersHeld(0));

    // The camera goes away: the picture stops, no old frame is taken as a new one.
    Camera().Unplug(0);
    ASSERT_TRUE(PumpUntil([] { return !Form1->FilterGraph1->Playing(); }));
    ui.Clear();
    ClickButton(Form1->RzBitBtn1);
    EXPECT_EQ(ui.Texts(), QStringList{QStringLiteral("请连接摄像设备!")});
    Application->DestroyForms();
    // Even after the unplug, exit has to leave camera 0 with no open handle.
    EXPECT_EQ(Camera().OpenHandles(0), 0);
}

TEST_F(CameraTest, ConnectFailuresDisableTheCaptureButton)
{
    // No camera at all, a listed camera unplugged after start, and the capability query refused at
    // open; all three must end the same way.
    const struct {
        const char *what;
        QStringList cameras;
        std::function<void()> arrange;
    } cases[] = {
        {"no device", {}, [] {}},
        {"device gone", {QStringLiteral("Front")}, [] { capture::VideoInputDevicesOverride()->Unplug(0); }},
        {"open refused",
         {QStringLiteral("Front")},
         [] { capture::VideoInputDevicesOverride()->FailNext(0, QStringLiteral("VIDIOC_QUERYCAP"), EIO); }},
    };
    for (const auto &c : cases) {
        StartWith(c.cameras);
        // arrange runs after start, so start-up itself meets no failure and only the click does.
        c.arrange();
        ClickButton(Form1->Button2);
        EXPECT_EQ(ui.Texts(), QStringList{QStringLiteral("打开摄像设备出错.请连接好摄像设备再打开此软件.")}) << c.what;
        // RzBitBtn1 is the button the other tests click to capture; a failed connect leaves it
        // disabled.
        EXPECT_FALSE(Form1->RzBitBtn1->Enabled()) << c.what;
        EXPECT_TRUE(Form1->VideoWindow1->Visible()) << c.what;
        // The capture control is let go even though the graph then fails, so neither back-end
        // holds the camera.
        EXPECT_FALSE(Form1->VideoCap1->DriverOpen()) << c.what;
        EXPECT_EQ(Form1->GraphRunning, 0) << c.what;
        Application->DestroyForms();
        capture::SetVideoInputDevicesOverride(nullptr);
    }
}

TEST_F(CameraTest, CameraSettingsWithARefusingDriverShowTheErrorOnce)
{
    StartWith({QStringLiteral("Front")});
    // Disconnected first, so the settings click has to connect on its own and the injected G_FMT
    // failure hits that connect.
    Form1->VideoCap1->SetDriverOpen(false);
    Camera().FailNext(0, QStringLiteral("VIDIOC_G_FMT"), EIO);
    // RzBitBtn5 is the button the settings tests click for "设置摄像头".
    ClickButton(Form1->RzBitBtn5);
    // The default error box ends the exception's text with a full stop.
    EXPECT_EQ(ui.Texts(QStringLiteral("error")), QStringList{QStringLiteral("无法连接目标设备，请检查摄像设备.")});
    EXPECT_FALSE(Form1->VideoCap1->DriverOpen());

    // No capture driver: nothing at all.
    Form1->VideoCap1->SetDriverIndex(-1);
    ui.Clear();
    ClickButton(Form1->RzBitBtn5);
    EXPECT_TRUE(ui.records.isEmpty());
}

TEST_F(CameraTest, GuideBandAndHintOverTheLivePicture)
{
    StartWith({QStringLiteral("Front")});
    TVideoCap *cap = Form1->VideoCap1;
    // At 256 x 192 the band is expected from y 38 to 154, leaving 38 rows above it and 192 - 154 =
    // 38 below.
    cap->SetBounds(cap->Left(), cap->Top(), 256, 192);
    // Waited for rather than checked at once, since the outline follows the resize through events.
    ASSERT_TRUE(PumpUntil([&] { return cap->CanvasOutline() == QRect(QPoint(0, 38), QPoint(256, 154)); }));
    // Drawn in red over the live picture.
    Camera().Produce(0);
    // The grab below is only meaningful once a frame has been taken and drawn.
    ASSERT_TRUE(PumpUntil([&] { return cap->CaptureWindowHandle()->Device()->FramesTaken() > 0; }));
    const QImage shown = cap->Widget()->grab().toImage();
    // (128, 38) lies on the top edge of the band and is red; (128, 100) inside the band shows the
    // picture instead.
    EXPECT_EQ(shown.pixel(128, 38), qRgb(255, 0, 0));
    EXPECT_NE(shown.pixel(128, 100), qRgb(255, 0, 0));

    // Emptied first, so the wait below can tell that the hint was written.
    Form1->Label4->SetCaption(QString());
    // The move goes to the capture window inside the control; the hint appearing in Label4 shows
    // it reached the program.
    QTest::mouseMove(cap->CaptureWindowHandle(), QPoint(50, 60));
    ASSERT_TRUE(PumpUntil([] { return !Form1->Label4->Caption().isEmpty(); }));
    EXPECT_EQ(Form1->Label4->Caption(), QStringLiteral("视频预览框."));
}

TEST_F(CameraTest, ConnectNamesABusyCameraAndABusWithoutRoom)
{
    const struct {
        const char *what;
        std::function<int()> arrange; // gives another program's handle, or -1
        QString message;
    } cases[] = {
        {"held elsewhere", [this] { return HoldElsewhere(Camera(), "/dev/video0"); },
         QStringLiteral("无法打开摄像头:摄像设备正被其他程序使用.")},
        {"no bandwidth",
         [this] {
             // The bandwidth failure is injected at VIDIOC_STREAMON with ENOSPC; no handle is
             // held, so the case returns -1.
             Camera().FailNext(0, QStringLiteral("VIDIOC_STREAMON"), ENOSPC);
             return -1;
         },
         QStringLiteral("无法打开摄像头:USB 总线带宽不足,请把摄像头接到其他 USB 接口或选用较小的分辨率.")},
    };
    for (const auto &c : cases) {
        StartWith({QStringLiteral("Front")});
        // The capture control lets go first, so only what arrange sets up stands between the graph
        // and the camera.
        Form1->VideoCap1->SetDriverOpen(false);
        const int held = c.arrange();
        ui.Clear();
        ClickButton(Form1->Button2);
        EXPECT_EQ(ui.Texts(), QStringList{c.message}) << c.what;
        EXPECT_EQ(Form1->GraphRunning, 0) << c.what;
        // The video window says it too, in place of a black picture.
        EXPECT_EQ(Form1->VideoWindow1->Notice(), c.message) << c.what;
        // Only "held elsewhere" has a handle to close; the bandwidth case expects its second
        // connect to play with nothing undone.
        if (held >= 0)
            Camera().Calls().close(held);
        // Once the camera is free, a new connect plays and the notice goes.
        ui.Clear();
        ClickButton(Form1->Button2);
        EXPECT_TRUE(ui.records.isEmpty()) << c.what;
        EXPECT_EQ(Form1->GraphRunning, -1) << c.what;
        EXPECT_TRUE(Form1->VideoWindow1->Notice().isEmpty()) << c.what;
        Application->DestroyForms();
        capture::SetVideoInputDevicesOverride(nullptr);
    }
}

TEST_F(CameraTest, BadFramesKeepThePreviewAndAnUnplugIsToldInTheWindow)
{
    StartWith({QStringLiteral("Front")});
    ClickButton(Form1->Button2);
    ASSERT_TRUE(GraphShows(0, 1));
    // Two corrupt frames, then one short frame; the stream must go on through all three.
    Camera().CorruptNext(0, 2);
    Camera().Produce(0, 2);
    // Short frames are on for a single produced frame only, then off again.
    Camera().SetShortFrames(0, true);
    Camera().Produce(0);
    Camera().SetShortFrames(0, false);
    // The next good frame is shown: the stream went on.
    const quint64 before = Form1->FilterGraph1->Device()->FramesTaken();
    ASSERT_TRUE(PumpUntil([&] {
        // Produces one frame per try, 20 ms apart, until the graph takes a new one.
        Camera().Produce(0);
        QTest::qWait(20);
        return Form1->FilterGraph1->Device()->FramesTaken() > before;
    }));
    ASSERT_TRUE(PumpUntil([&] {
        // Sequence(0) - 1 is the newest frame produced; the shown frame has to catch up to it.
        return Form1->FilterGraph1->Device()->Frame() ==
               SimulatedCamera::Converted(SimulatedCamera::kYuyv, 640, 480, Camera().Sequence(0) - 1);
    }));
    EXPECT_TRUE(Form1->FilterGraph1->Playing());
    EXPECT_TRUE(Form1->VideoWindow1->Notice().isEmpty());

    Camera().Unplug(0);
    ASSERT_TRUE(PumpUntil([] { return !Form1->FilterGraph1->Playing(); }));
    EXPECT_EQ(Form1->VideoWindow1->Notice(), QStringLiteral("预览已停止:摄像头已断开."));
    // Written over the black picture, in the main window.
    const QImage shown = Form1->VideoWindow1->Widget()->grab().toImage();
    // Counts pixels with a grey value above 128; more than 20 bright pixels on the black picture
    // means the notice was drawn.
    int light = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            light += qGray(shown.pixel(x, y)) > 128;
    EXPECT_GT(light, 20);
    // The unplug is told only in the window, with no message box.
    EXPECT_TRUE(ui.records.isEmpty());
}

TEST_F(CameraTest, CaptureRightAfterConnectingWaitsForTheFirstFrame)
{
    StartWith({QStringLiteral("Front")});
    ClickButton(Form1->Button2);
    ASSERT_EQ(Form1->GraphRunning, -1);
    // The camera's first frame comes a moment after the click; the window keeps painting.
    int ticks = 0;
    // A 20 ms timer counts ticks during the capture click; more than 3 shows events kept being
    // processed while capture waited.
    QTimer painter;
    QObject::connect(&painter, &QTimer::timeout, [&] { ++ticks; });
    painter.start(20);
    // The first frame is produced 400 ms later, after the click has started waiting.
    QTimer::singleShot(400, [this] { Camera().Produce(0); });
    // The click returns only once a frame arrived; the check below expects frame 0, the first one.
    ClickButton(Form1->RzBitBtn1);
    EXPECT_TRUE(ui.records.isEmpty());
    EXPECT_EQ(*WorkBitmap, SimulatedCamera::Converted(SimulatedCamera::kYuyv, 640, 480, 0));
    EXPECT_TRUE(Form1->RzBitBtn4->Enabled());
    EXPECT_GT(ticks, 3);
}

TEST_F(CameraTest, CameraSettingsWhilePreviewingChangeTheLiveSize)
{
    StartWith({QStringLiteral("Front")});
    ClickButton(Form1->Button2);
    // The graph plays and frame 0 arrived before the settings dialogs open.
    ASSERT_TRUE(GraphShows(0, 1));
    bool formatShown = false, sourceShown = false;
    // The format handler picks 1920 x 1080 and presses ok, and only then registers the source
    // handler, so the source dialog is expected after the format dialog; formatShown and
    // sourceShown record that each handler ran.
    WhenDialogOpens(QStringLiteral("FormatDialog"), [&](QDialog *d) {
        auto *list = d->findChild<QListWidget *>(QStringLiteral("sizes"));
        QListWidgetItem *item = list->findItems(QStringLiteral("1920 x 1080"), Qt::MatchExactly).value(0);
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("ok")), Qt::LeftButton);
        // Applied: the dialog closed without a note.
        EXPECT_FALSE(d->isVisible());
        WhenDialogOpens(QStringLiteral("SourceDialog"), [](QDialog *s) {
            QTest::mouseClick(s->findChild<QPushButton *>(QStringLiteral("ok")), Qt::LeftButton);
        }, &sourceShown);
    }, &formatShown);
    ClickButton(Form1->RzBitBtn5);
    EXPECT_TRUE(formatShown);
    EXPECT_TRUE(sourceShown);
    EXPECT_TRUE(ui.records.isEmpty());
    EXPECT_EQ(Camera().CurrentSize(0), QSize(1920, 1080));
    // Choosing 1920 x 1080 also switched the camera to MJPEG.
    EXPECT_EQ(Camera().CurrentFormat(0), SimulatedCamera::kMjpeg);
    // The graph streams on at the new size; "拍照" takes a 1920 x 1080 frame.
    EXPECT_TRUE(Form1->FilterGraph1->Playing());
    Camera().Produce(0);
    // Waits for a frame at the new width before capturing, so the capture cannot take an older
    // 640-wide frame.
    ASSERT_TRUE(PumpUntil([] { return Form1->FilterGraph1->Device()->Frame().Width() == 1920; }));
    ClickButton(Form1->RzBitBtn1);
    // Frame 1, because frame 0 was produced before the change.
    EXPECT_EQ(*WorkBitmap, SimulatedCamera::Converted(SimulatedCamera::kMjpeg, 1920, 1080, 1));
}

TEST_F(CameraTest, ADeviceThatDoesNotAnswerAtStartIsSkippedWithItsName)
{
    devices = {QStringLiteral("Front"), QStringLiteral("Stuck")};
    capture::SetVideoInputDevicesOverride(&devices);
    // Camera 1 is made slow to answer, so start has to give up on it.
    Camera().SetSlowAnswer(1, 3000);
    Start();
    // The message names the device node, video1; the streamed list of texts helps when the check
    // fails.
    EXPECT_TRUE(ui.Texts().contains(QStringLiteral("摄像设备 video1 没有响应,已跳过."))) << ui.Texts().join(QLatin1Char('|')).toStdString();
    // Only the camera that answered is listed.
    EXPECT_EQ(Form1->ListBox1->Items().Count(), 1);
    EXPECT_TRUE(Form1->VideoCap1->VideoPreview());
    Application->DestroyForms();
    // The stuck camera's handle closes only later, so the test waits for it to reach 0 after exit.
    ASSERT_TRUE(PumpUntil([this] { return Camera().OpenHandles(1) == 0; }));
}

TEST_F(CameraTest, ConnectAndSettingsAskOnlyTheirOwnDevice)
{
    StartWith({QStringLiteral("Front"), QStringLiteral("Back")});
    // Cleared after start, so the log holds only calls made by the connect and the settings
    // dialogs.
    Camera().Log.clear();
    ClickButton(Form1->Button2);
    ASSERT_EQ(Form1->GraphRunning, -1);
    bool formatShown = false, sourceShown = false;
    // Both dialogs are cancelled; this test is about which device they open, not what they change.
    WhenDialogOpens(QStringLiteral("FormatDialog"), [&](QDialog *d) {
        QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("cancel")), Qt::LeftButton);
        WhenDialogOpens(QStringLiteral("SourceDialog"), [](QDialog *s) {
            QTest::mouseClick(s->findChild<QPushButton *>(QStringLiteral("cancel")), Qt::LeftButton);
        }, &sourceShown);
    }, &formatShown);
    ClickButton(Form1->RzBitBtn5);
    EXPECT_TRUE(formatShown);
    EXPECT_TRUE(sourceShown);
    // The other camera was not opened again by either.
    EXPECT_FALSE(Camera().Log.contains(QStringLiteral("open /dev/video1"))) << Camera().Log.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(Camera().Log.contains(QStringLiteral("open /dev/video0")));
}
