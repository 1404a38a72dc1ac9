// The capture control TVideoCap on a simulated camera: property rules, connect and its failures,
// the live picture, the still frame file, fitting, capture file, dialogs and mouse forwarding.
#include "CaptureControl.h"

#include "TestSupport.h"
#include "CameraSupport.h"

#include "capture/SimulatedCamera.h"
#include "vcl/Application.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <linux/videodev2.h>

using capture::SimulatedCamera;
using testsupport::ErrorOf;
using testsupport::HoldElsewhere;
using testsupport::Near;
using testsupport::WhenDialogOpens;
using testsupport::PumpUntil;

namespace {

// Clicks the dialog's button found by object name, such as "ok" or "cancel".
void Click(QDialog *dialog, const char *button)
{
    QTest::mouseClick(dialog->findChild<QPushButton *>(QString::fromLatin1(button)), Qt::LeftButton);
}

class CaptureControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Camera 0 is given YUYV at 320 x 240; camera 1 takes the simulation's default, which the
        // format test treats as 640 x 480.
        camera.AddCamera(QStringLiteral("/dev/video0"), QStringLiteral("Cam A"), {SimulatedCamera::kYuyv, QSize(320, 240), 30});
        camera.AddCamera(QStringLiteral("/dev/video1"), QStringLiteral("Cam B"));
        // Routes the control's device calls to the simulation until TearDown unhooks them.
        capture::SetDeviceCalls(&camera.Calls());
        form = new vcl::TForm(nullptr);
        form->SetBounds(0, 0, 400, 300);
        // The control sits at 0, 0 with 256 x 192 inside a 400 x 300 form.
        cap = vcl::MakeControl<TVideoCap>(form, form, "VideoCap1", 0, 0, 256, 192);
    }

    void TearDown() override
    {
        // Unhooked only after the form is gone, so anything the form's teardown does with the
        // camera still reaches the simulation.
        delete form;
        capture::SetDeviceCalls(nullptr);
    }

    // Connected to driver 0 with the program's settings.
    void Connect(int index = 0)
    {
        // Both scale settings are set before connecting, since connect sends SET_SCALE with the
        // current setting, as the message list in the connect test shows.
        cap->SetPreviewScaleToWindow(true);
        cap->SetPreviewScaleProportional(true);
        cap->SetDriverIndex(index);
        cap->SetDriverOpen(true);
    }

    // The capture window records the messages sent to it; with no window, before connect or after
    // disconnect, the list is empty.
    QStringList Messages() { return cap->CaptureWindowHandle() ? cap->CaptureWindowHandle()->Messages : QStringList(); }

    SimulatedCamera camera;
    vcl::TForm *form = nullptr;
    TVideoCap *cap = nullptr;
};

} // namespace

TEST_F(CaptureControlTest, PropertyRules)
{
    EXPECT_EQ(cap->Width(), 256); // made 100 x 100, then placed
    EXPECT_EQ(cap->Color(), QColor(Qt::black));
    EXPECT_FALSE(cap->DriverOpen());
    EXPECT_EQ(cap->DriverIndex(), -1);
    // Defaults before any connect.
    EXPECT_EQ(cap->FrameRate(), 15);
    EXPECT_EQ(cap->VideoFileName(), QStringLiteral("Video.avi"));
    EXPECT_EQ(cap->SingleImageFile(), QStringLiteral("Capture.bmp"));
    EXPECT_TRUE(cap->CapToFile());
    EXPECT_EQ(cap->CapAudioFormat().Channels, Mono);

    // The preview rate in frames per second, sent as milliseconds, halves to even.
    Connect();
    // Each row sets a rate and checks what is stored and which message went out: 0 rises to 1 and
    // sends 1000, 16 sends 62 (1000 / 16 = 62.5), 31 and 200 stop at 30 and send 33 (1000 / 30),
    // and the row setting 30 expects no message.
    const struct {
        int set, stored;
        const char *sent; // nullptr: nothing sent
    } rates[] = {{0, 1, "1000"}, {16, 16, "62"}, {31, 30, "33"}, {200, 30, "33"}, {30, 30, nullptr}, {1, 1, "1000"}};
    for (const auto &r : rates) {
        const int before = int(Messages().size());
        cap->SetPreviewRate(r.set);
        EXPECT_EQ(cap->PreviewRate(), r.stored) << r.set;
        const QStringList sent = Messages().mid(before);
        EXPECT_EQ(sent, r.sent ? QStringList{QStringLiteral("SET_PREVIEWRATE ") + QLatin1String(r.sent)} : QStringList())
            << r.set;
    }

    // Each row sets either the frame rate or the microseconds per frame and checks both: 60 per
    // second is 16667 µs, 66667 µs reads back as 15, and a frame rate of 0 keeps the previous 60.
    const struct {
        const char *what;
        quint32 set;
        quint32 micro;
        int frameRate;
    } frames[] = {{"MicroSecPerFrame", 20000, 33333, 30}, {"FrameRate", 60, 16667, 60},
                  {"FrameRate", 0, 16667, 60},           {"MicroSecPerFrame", 66667, 66667, 15}};
    for (const auto &f : frames) {
        if (QLatin1String(f.what) == QLatin1String("FrameRate"))
            cap->SetFrameRate(int(f.set));
        else
            cap->SetMicroSecPerFrame(f.set);
        EXPECT_EQ(cap->MicroSecPerFrame(), f.micro) << f.what << f.set;
        EXPECT_EQ(cap->FrameRate(), f.frameRate) << f.what << f.set;
    }

    // Each pair is the value set and the value read back: 0 stays 0, 1 rises to 1800, 500000 drops
    // to 324000, 5000 is kept.
    const quint32 indexSizes[][2] = {{0, 0}, {1, 1800}, {500000, 324000}, {5000, 5000}};
    for (const auto &s : indexSizes) {
        cap->SetCapIndexSize(s[0]);
        EXPECT_EQ(cap->CapIndexSize(), s[1]) << s[0];
    }
}

TEST_F(CaptureControlTest, DriverChoice)
{
    Connect(0);
    EXPECT_EQ(cap->DriverName(), QStringLiteral("Cam A"));
    // Another driver disconnects and stays disconnected.
    cap->SetDriverIndex(1);
    EXPECT_FALSE(cap->DriverOpen());
    EXPECT_EQ(cap->DriverName(), QStringLiteral("Cam B"));
    // Switching drivers closed the handle on camera 0.
    EXPECT_EQ(camera.OpenHandles(0), 0);

    const struct {
        int set;
        int index;
        const char *name;
    } indexes[] = {{3, -1, ""}, {1, 1, "Cam B"}, {-2, -1, ""}, {0, 0, "Cam A"}, {-1, -1, ""}};
    for (const auto &i : indexes) {
        cap->SetDriverIndex(i.set);
        EXPECT_EQ(cap->DriverIndex(), i.index) << i.set;
        EXPECT_EQ(cap->DriverName(), QString::fromLatin1(i.name)) << i.set;
    }

    // Choosing by name finds the index of the exact match.
    cap->SetDriverName(QStringLiteral("Cam B"));
    EXPECT_EQ(cap->DriverIndex(), 1);
    cap->SetDriverName(QStringLiteral("cam b")); // names compare exactly
    EXPECT_EQ(cap->DriverIndex(), -1);
    EXPECT_EQ(cap->DriverName(), QString());

    // Only drivers 0 to 9 exist for the control, however many cameras there are.
    for (int i = 2; i < 11; ++i)
        camera.AddCamera(QStringLiteral("/dev/video%1").arg(i), QStringLiteral("Cam %1").arg(i));
    cap->SetDriverIndex(10);
    EXPECT_EQ(cap->DriverIndex(), -1);
    // Index 9 is the last one the control accepts, and it names the tenth camera.
    cap->SetDriverIndex(9);
    EXPECT_EQ(cap->DriverName(), QStringLiteral("Cam 9"));
}

TEST_F(CaptureControlTest, ConnectSendsItsStepsInOrderAndDisconnectReleasesTheCamera)
{
    // Counts OnStatus calls; the connect is expected to raise exactly one.
    int statusEvents = 0;
    cap->OnStatus = [&](vcl::TObject *) { ++statusEvents; };
    // Every event gets a handler before connecting, so each SET_CALLBACK_* message goes out with
    // 1.
    cap->SetOnError([](vcl::TObject *, int, const QString &) {});
    cap->SetOnFrameCallback([](vcl::TObject *, PVIDEOHDR) {});
    cap->SetOnStatusCallback([](vcl::TObject *, int, const QString &) {});
    cap->SetOnVideoStream([](vcl::TObject *, PVIDEOHDR) {});
    cap->SetOnAudioStream([](vcl::TObject *, PWaveHdr) {});
    Connect();
    // The order checked: the five callbacks, DRIVER_CONNECT with the index, SET_SCALE from
    // Connect's settings, the preview rate as 33 ms (1000 / 30), then GET_STATUS.
    EXPECT_EQ(Messages(), (QStringList{QStringLiteral("SET_CALLBACK_STATUS 1"), QStringLiteral("SET_CALLBACK_FRAME 1"),
                                       QStringLiteral("SET_CALLBACK_ERROR 1"), QStringLiteral("SET_CALLBACK_VIDEOSTREAM 1"),
                                       QStringLiteral("SET_CALLBACK_WAVESTREAM 1"), QStringLiteral("DRIVER_CONNECT 0"),
                                       QStringLiteral("SET_SCALE 1"), QStringLiteral("SET_PREVIEWRATE 33"),
                                       QStringLiteral("GET_STATUS")}));
    EXPECT_EQ(statusEvents, 1);
    // Connecting does not start the preview, nor claim the camera.
    EXPECT_FALSE(cap->VideoPreview());
    EXPECT_FALSE(camera.BuffersHeld(0));
    // Clearing an event while connected clears its callback.
    cap->SetOnError(nullptr);
    EXPECT_EQ(Messages().last(), QStringLiteral("SET_CALLBACK_ERROR 0"));

    // Turning the preview on is what claims the camera's buffers.
    cap->SetVideoPreview(true);
    EXPECT_TRUE(cap->VideoPreview());
    EXPECT_TRUE(camera.BuffersHeld(0));
    // Disconnecting destroys the capture window and releases both buffers and handle.
    cap->SetDriverOpen(false);
    EXPECT_EQ(cap->CaptureWindowHandle(), nullptr);
    EXPECT_FALSE(camera.BuffersHeld(0));
    EXPECT_EQ(camera.OpenHandles(0), 0);

    // Destroying a connected control releases the camera as well.
    cap->SetVideoPreview(true);
    EXPECT_TRUE(cap->DriverOpen());
    // Deleted directly rather than with the form, to check the control's own destruction.
    delete cap;
    cap = nullptr;
    EXPECT_EQ(camera.OpenHandles(0), 0);
}

TEST_F(CaptureControlTest, ConnectFailuresRaiseTheirExceptionAfterTheStatusEvent)
{
    QStringList events;
    cap->OnStatus = [&](vcl::TObject *) { events << QStringLiteral("status"); };
    // Four ways to fail: no driver index, the capture window not created, the format query
    // refused, and the chosen camera unplugged; each has its own exception text.
    const struct {
        const char *what;
        int index;
        std::function<void()> arrange;
        const char *message;
    } cases[] = {
        {"no driver", -1, [] {}, "No capture driver selected"},
        {"no window", 0, [] { capture::CaptureWindow::FailNextCreation(); }, "Can not create capture window"},
        {"refused", 0, [this] { camera.FailNext(0, QStringLiteral("VIDIOC_G_FMT"), EIO); }, "无法连接目标设备，请检查摄像设备"},
        {"gone", 1, [this] { camera.Unplug(1); }, "无法连接目标设备，请检查摄像设备"},
    };
    for (const auto &c : cases) {
        cap->SetDriverIndex(c.index);
        c.arrange();
        events.clear();
        // The catch records "raise" and rethrows, so ErrorOf still gets the text while `events`
        // shows the order.
        const QString error = ErrorOf([&] {
            try {
                cap->SetDriverOpen(true);
            } catch (...) {
                events << QStringLiteral("raise");
                throw;
            }
        });
        EXPECT_EQ(error, QString::fromUtf8(c.message)) << c.what;
        // The status event must come before the exception leaves SetDriverOpen.
        EXPECT_EQ(events, (QStringList{QStringLiteral("status"), QStringLiteral("raise")})) << c.what;
        EXPECT_FALSE(cap->DriverOpen()) << c.what;
        // No failed attempt may leave camera 0 open.
        EXPECT_EQ(camera.OpenHandles(0), 0) << c.what;
    }
    // Nor may a capture window from a failed attempt stay on the form.
    for (QWidget *w : form->Widget()->findChildren<QWidget *>())
        EXPECT_EQ(dynamic_cast<capture::CaptureWindow *>(w), nullptr);

    // A driver without overlay refuses it and nothing changes; preview off asks for nothing.
    cap->SetDriverIndex(0);
    // Cleared so the next line can show that turning preview off while disconnected makes no
    // device call.
    camera.Log.clear();
    cap->SetVideoPreview(false);
    EXPECT_TRUE(camera.Log.isEmpty());
    // Asking for overlay throws, and the driver stays disconnected.
    EXPECT_EQ(ErrorOf([&] { cap->SetVideoOverlay(true); }), QStringLiteral("Driver has no overlay mode"));
    EXPECT_FALSE(cap->DriverOpen());
}

TEST_F(CaptureControlTest, TheLivePictureShowsTheNewestFrameUntilTheCameraGoesAway)
{
    std::vector<quint32> frameBytes;
    QStringList errors;
    // Records the byte count of each frame the event receives and checks the sender is the
    // control.
    cap->SetOnFrameCallback([&](vcl::TObject *sender, PVIDEOHDR header) {
        EXPECT_EQ(sender, cap);
        frameBytes.push_back(header->dwBytesUsed);
    });
    // Errors are kept as "id text" to compare with the ENODEV entry below.
    cap->SetOnError([&](vcl::TObject *, int id, const QString &text) { errors << QStringLiteral("%1 %2").arg(id).arg(text); });
    Connect();
    cap->SetVideoPreview(true);
    capture::CaptureWindow *window = cap->CaptureWindowHandle();
    // 320 x 240 fitted into 256 x 192.
    EXPECT_EQ(window->geometry(), QRect(0, 0, 256, 192));

    // The capture thread converts the camera's YUYV frames; the preview shows the newest.
    camera.Produce(0, 3);
    // Waits for the first frame event.
    ASSERT_TRUE(PumpUntil([&] { return !frameBytes.empty(); }));
    // One event for three frames: the preview takes only the newest, and it carries 320 * 240 * 2
    // = 153600 bytes, two bytes per pixel in YUYV.
    ASSERT_EQ(frameBytes, std::vector<quint32>{320 * 240 * 2});
    EXPECT_EQ(window->Device()->Frame(), SimulatedCamera::Converted(SimulatedCamera::kYuyv, 320, 240, 2));
    const QImage shown = window->grab().toImage();
    // Compared with Near, because the 320 x 240 frame is drawn scaled to 256 x 192.
    EXPECT_TRUE(Near(shown.pixel(2, 2), qRgb(255, 0, 0)));
    EXPECT_TRUE(Near(shown.pixel(2, 189), qRgb(0, 0, 255)));
    EXPECT_TRUE(Near(shown.pixel(253, 189), qRgb(255, 255, 255)));

    // The preview timer takes the frames by itself.
    camera.Produce(0);
    // A second frame event arrives with no call from the test.
    ASSERT_TRUE(PumpUntil([&] { return frameBytes.size() == 2; }));
    // A grab takes the newest frame at once and hands it to the frame event too.
    camera.Produce(0);
    // GrabFrame raises the frame event before it returns, so the count is 3 right after the call.
    EXPECT_TRUE(cap->GrabFrame());
    EXPECT_EQ(frameBytes.size(), 3u);

    camera.Unplug(0);
    ASSERT_TRUE(PumpUntil([&] { return !errors.isEmpty(); }));
    // The error event carries ENODEV as its id.
    EXPECT_EQ(errors, QStringList{QStringLiteral("%1 摄像头已断开.").arg(ENODEV)});
    // The window says why the picture ended.
    EXPECT_EQ(window->Notice(), QStringLiteral("预览已停止:摄像头已断开."));
    // The preview ends but the driver stays connected; with no frame, SaveAsDIB returns false.
    EXPECT_FALSE(cap->VideoPreview());
    EXPECT_TRUE(cap->DriverOpen());
    EXPECT_FALSE(cap->SaveAsDIB());
    // Disconnecting then releases the handle.
    cap->SetDriverOpen(false);
    EXPECT_EQ(camera.OpenHandles(0), 0);
}

TEST_F(CaptureControlTest, SaveAsDibWritesTheNewestFrameAsABottomUpBitmap)
{
    // A width of 641 gives rows of 1923 bytes, which need padding.
    camera.AddCamera(QStringLiteral("/dev/video2"), QStringLiteral("Odd"), {SimulatedCamera::kMjpeg, QSize(641, 3), 30}, {});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Capture.bmp"));
    cap->SetSingleImageFile(path);
    // Not connected: false, and no file is written.
    EXPECT_FALSE(cap->SaveAsDIB());
    EXPECT_FALSE(QFile::exists(path));

    Connect(2);
    cap->SetVideoPreview(true);
    camera.Produce(2, 2);
    ASSERT_TRUE(cap->SaveAsDIB());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const int row = 1924; // 641 x 3 bytes, padded to 4
    // 54 header bytes, 14 for the file header and 40 for the info header, then three padded rows:
    // 54 + 3 * 1924 = 5826.
    ASSERT_EQ(bytes.size(), 54 + 3 * row);
    auto u32 = [&](int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    auto u16 = [&](int at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    // The BMP fields, all little-endian: file size at 2, pixel data offset at 10, info header size
    // at 14, width at 18, height at 22, bits per pixel at 28, compression at 30.
    EXPECT_EQ(bytes.left(2), QByteArray("BM"));
    EXPECT_EQ(u32(2), quint32(bytes.size()));
    EXPECT_EQ(u32(10), 54u);
    EXPECT_EQ(u32(14), 40u);
    EXPECT_EQ(u32(18), 641u);
    EXPECT_EQ(u32(22), 3u); // positive: bottom row first
    EXPECT_EQ(u16(28), 24);
    // Compression 0 means uncompressed pixels.
    EXPECT_EQ(u32(30), 0u);
    const graphics::Bitmap expected = SimulatedCamera::Converted(SimulatedCamera::kMjpeg, 641, 3, 1);
    for (int y = 0; y < 3; ++y) {
        // Picture row y sits at file row 2 - y, since the file starts with the bottom row; each
        // row is 1923 pixel bytes then one zero padding byte.
        const QByteArray stored = bytes.mid(54 + (2 - y) * row, row);
        EXPECT_EQ(stored.left(641 * 3), QByteArray(reinterpret_cast<const char *>(expected.ScanLine(y)), 641 * 3)) << y;
        EXPECT_EQ(stored.right(1), QByteArray(1, '\0')) << y;
    }

    // No new frame and no way to write: false, and the old file stays as it was.
    EXPECT_TRUE(cap->SaveAsDIB());
    cap->SetSingleImageFile(dir.filePath(QStringLiteral("missing/Capture.bmp")));
    // A path in a folder that does not exist makes the save return false.
    EXPECT_FALSE(cap->SaveAsDIB());
    cap->SetVideoPreview(false);
    cap->SetSingleImageFile(path);
    EXPECT_FALSE(cap->SaveAsDIB()); // not streaming and the camera sends nothing
    // The file from the first save keeps its size through the failed saves.
    EXPECT_EQ(QFileInfo(path).size(), bytes.size());
}

TEST_F(CaptureControlTest, FittingTheLivePicture)
{
    Connect(); // a 320 x 240 camera
    capture::CaptureWindow *window = cap->CaptureWindowHandle();
    // Each pair is the control size and the expected window size: 256 x 192 fits 320 x 240 exactly
    // (0.8 both ways); in 300 x 150 the height limits, 150 * 4 / 3 = 200; in 200 x 300 the width
    // limits, 200 * 3 / 4 = 150.
    const QSize controls[][2] = {{QSize(256, 192), QSize(256, 192)},
                                 {QSize(300, 150), QSize(200, 150)},
                                 {QSize(200, 300), QSize(200, 150)}};
    for (const auto &c : controls) {
        cap->SetBounds(0, 0, c[0].width(), c[0].height());
        EXPECT_EQ(window->geometry(), QRect(QPoint(0, 0), c[1])) << c[0].width() << "x" << c[0].height();
    }
    // Without proportional scaling the window fills the whole 200 x 300 control the loop ended
    // with.
    cap->SetPreviewScaleProportional(false);
    EXPECT_EQ(window->geometry(), QRect(0, 0, 200, 300));
    // Unscaled: the video's own size, whatever the control does.
    cap->SetPreviewScaleToWindow(false);
    EXPECT_EQ(window->geometry(), QRect(0, 0, 320, 240));
    cap->SetBounds(0, 0, 100, 80);
    EXPECT_EQ(window->geometry(), QRect(0, 0, 320, 240));
}

TEST_F(CaptureControlTest, BufferFileOfTheCapture)
{
    QTemporaryDir tmp;
    // TMPDIR points at a temporary folder so the buffer file can be found and checked; the old
    // value is put back at the end.
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    Connect();
    // Size 2 gives a file of 2 * 1048576 = 2097152 bytes, the same number FILE_ALLOCATE is sent
    // with.
    cap->SetBufferFileSize(2);
    const QString file = cap->TempCaptureFileName();
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QStringLiteral("cap")));
    EXPECT_EQ(QFileInfo(file).absolutePath(), QDir(tmp.path()).absolutePath());
    EXPECT_EQ(QFileInfo(file).size(), 2 * 1048576);
    EXPECT_EQ(Messages().mid(Messages().size() - 2),
              (QStringList{QStringLiteral("FILE_SET_CAPTURE_FILE ") + file, QStringLiteral("FILE_ALLOCATE 2097152")}));
    // Size 0 deletes the buffer file and sets the capture file back to "Video.avi".
    cap->SetBufferFileSize(0);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(Messages().last(), QStringLiteral("FILE_SET_CAPTURE_FILE Video.avi"));

    cap->SetBufferFileSize(1);
    const QString second = cap->TempCaptureFileName();
    EXPECT_TRUE(QFile::exists(second));
    // Disconnecting removes the buffer file too.
    cap->SetDriverOpen(false);
    EXPECT_FALSE(QFile::exists(second));

    // A refused allocation at connect leaves the driver connected.
    capture::CaptureWindow::FailNextAllocation();
    // The exception text comes from the refused allocation, yet DriverOpen is true afterwards.
    EXPECT_EQ(ErrorOf([&] { cap->SetDriverOpen(true); }), QStringLiteral("Could not create tmp file"));
    EXPECT_TRUE(cap->DriverOpen());
    // Size 0 again, so no file is left in the folder.
    cap->SetBufferFileSize(0);
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList());
    qputenv("TMPDIR", oldTmp);
}

TEST_F(CaptureControlTest, SourceDialogAppliesLiveAndCancelPutsBack)
{
    // No driver: no dialog.
    EXPECT_FALSE(cap->DlgVideoSource());
    // Driver 0 is chosen but not connected, so the dialog has to connect on its own.
    cap->SetDriverIndex(0);
    // Controls in the dialog are named "control" followed by the V4L2 control id.
    const QString brightness = QStringLiteral("control%1").arg(V4L2_CID_BRIGHTNESS);
    bool opened = false;
    int duringDialog = -1;
    WhenDialogOpens(QStringLiteral("SourceDialog"), [&](QDialog *d) {
        auto *slider = d->findChild<QSlider *>(brightness);
        // Two right key presses move brightness from 0 to 2, and the value is read from the camera
        // while the dialog is still open, so changes apply live.
        QTest::keyClick(slider, Qt::Key_Right);
        QTest::keyClick(slider, Qt::Key_Right);
        duringDialog = camera.ControlValue(0, V4L2_CID_BRIGHTNESS);
        Click(d, "cancel");
    }, &opened);
    EXPECT_FALSE(cap->DlgVideoSource());
    EXPECT_TRUE(opened);
    EXPECT_EQ(duringDialog, 2);
    // Cancel put the value back to 0, and DlgVideoSource returned false.
    EXPECT_EQ(camera.ControlValue(0, V4L2_CID_BRIGHTNESS), 0);
    // Connected for the dialog only.
    EXPECT_FALSE(cap->DriverOpen());
    EXPECT_EQ(camera.OpenHandles(0), 0);

    opened = false;
    WhenDialogOpens(QStringLiteral("SourceDialog"), [&](QDialog *d) {
        // Clicking the auto white balance box and pressing ok leaves that control at 0, and
        // DlgVideoSource returns true.
        d->findChild<QCheckBox *>(QStringLiteral("control%1").arg(V4L2_CID_AUTO_WHITE_BALANCE))->click();
        Click(d, "ok");
    }, &opened);
    EXPECT_TRUE(cap->DlgVideoSource());
    EXPECT_EQ(camera.ControlValue(0, V4L2_CID_AUTO_WHITE_BALANCE), 0);

    // DlgVideoCompression returns false and leaves no modal dialog open.
    EXPECT_FALSE(cap->DlgVideoCompression());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(CaptureControlTest, FormatDialogChangesTheSizeAndTheLivePictureFollows)
{
    Connect(1); // 640 x 480
    cap->SetVideoPreview(true);
    bool opened = false;
    WhenDialogOpens(QStringLiteral("FormatDialog"), [&](QDialog *d) {
        auto *list = d->findChild<QListWidget *>(QStringLiteral("sizes"));
        QListWidgetItem *item = list->findItems(QStringLiteral("1280 x 720"), Qt::MatchExactly).value(0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        Click(d, "ok");
    }, &opened);
    EXPECT_TRUE(cap->DlgVideoFormat());
    EXPECT_TRUE(opened);
    EXPECT_EQ(camera.CurrentSize(1), QSize(1280, 720));
    EXPECT_EQ(cap->GetVideoWidth(), 1280);
    // 1280 x 720 fitted into 256 x 192: the width limits, 256 * 720 / 1280 = 144.
    EXPECT_EQ(cap->CaptureWindowHandle()->geometry(), QRect(0, 0, 256, 144));
    EXPECT_TRUE(cap->VideoPreview());

    // Another control of this program on the same camera: the live picture stops for the change
    // and goes on at the new size.
    TVideoCap *other = vcl::MakeControl<TVideoCap>(form, form, "VideoCap2", 0, 200, 100, 80);
    // Given an index but not connected, so DlgVideoFormat connects for the dialog.
    other->SetDriverIndex(1);
    opened = false;
    WhenDialogOpens(QStringLiteral("FormatDialog"), [&](QDialog *d) {
        auto *list = d->findChild<QListWidget *>(QStringLiteral("sizes"));
        // Item 0 is expected to be 640 x 480, as the CurrentSize check after confirms.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(0)).center());
        Click(d, "ok");
    }, &opened);
    EXPECT_TRUE(other->DlgVideoFormat());
    EXPECT_TRUE(opened);
    EXPECT_EQ(camera.CurrentSize(1), QSize(640, 480));
    EXPECT_TRUE(cap->VideoPreview());
    camera.Produce(1);
    // cap's preview goes on and shows a 640-wide frame again.
    ASSERT_TRUE(PumpUntil([&] { return cap->CaptureWindowHandle()->Device()->Frame().Width() == 640; }));
    cap->SetVideoPreview(false);

    // While another program holds the camera the size cannot change: a note, and the dialog stays open.
    const int held = HoldElsewhere(camera, "/dev/video1");
    QString note;
    opened = false;
    WhenDialogOpens(QStringLiteral("FormatDialog"), [&](QDialog *d) {
        auto *list = d->findChild<QListWidget *>(QStringLiteral("sizes"));
        // The last size in the list is chosen.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(list->count() - 1)).center());
        Click(d, "ok");
        // Read after ok: the dialog reports the refusal in its note label and stays open until
        // cancel.
        note = d->findChild<QLabel *>(QStringLiteral("note"))->text();
        EXPECT_TRUE(d->isVisible());
        Click(d, "cancel");
    }, &opened);
    EXPECT_FALSE(other->DlgVideoFormat());
    EXPECT_TRUE(opened);
    EXPECT_EQ(note, QStringLiteral("无法更改分辨率:摄像设备正被其他程序使用."));
    EXPECT_EQ(camera.CurrentSize(1), QSize(640, 480));
    EXPECT_FALSE(other->DriverOpen());
    camera.Calls().close(held);
}

TEST_F(CaptureControlTest, MouseOverTheLivePictureReachesTheControl)
{
    QStringList seen;
    // Each handler appends a line, so the order and the coordinates can be compared.
    cap->OnMouseMove = [&](vcl::TObject *, vcl::TShiftState, int x, int y) { seen << QStringLiteral("move %1,%2").arg(x).arg(y); };
    cap->OnMouseDown = [&](vcl::TObject *, vcl::TMouseButton b, vcl::TShiftState, int x, int y) {
        seen << QStringLiteral("down %1 %2,%3").arg(b).arg(x).arg(y);
    };
    cap->OnMouseUp = [&](vcl::TObject *, vcl::TMouseButton b, vcl::TShiftState, int, int) { seen << QStringLiteral("up %1").arg(b); };
    cap->OnClick = [&](vcl::TObject *) { seen << QStringLiteral("click"); };
    cap->OnDblClick = [&](vcl::TObject *) { seen << QStringLiteral("dblclick"); };
    form->ShowForm();
    Connect();
    // Events go to the capture window, a child widget, while the handlers sit on the control.
    QWidget *window = cap->CaptureWindowHandle();

    QTest::mouseMove(window, QPoint(30, 40));
    // The move arrives through the event loop, hence the wait.
    ASSERT_TRUE(PumpUntil([&] { return !seen.isEmpty(); }));
    EXPECT_EQ(seen, QStringList{QStringLiteral("move 30,40")});
    seen.clear();
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(10, 20));
    // Down, click, up in that order, with the left button shown as 0.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("down 0 10,20"), QStringLiteral("click"), QStringLiteral("up 0")}));
    seen.clear();
    // Right and middle double clicks give no OnDblClick; only the left one does.
    QTest::mouseDClick(window, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_FALSE(seen.contains(QStringLiteral("dblclick")));
    seen.clear();
    QTest::mouseDClick(window, Qt::MiddleButton, {}, QPoint(5, 5));
    EXPECT_FALSE(seen.contains(QStringLiteral("dblclick")));
    seen.clear();
    QTest::mouseDClick(window, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(seen.contains(QStringLiteral("dblclick")));
}
