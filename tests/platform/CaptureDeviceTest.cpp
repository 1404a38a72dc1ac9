// The V4L2 device core driven through the simulated webcam: device list, streaming, conversion
// of YUYV and MJPEG, the capture thread, bad frames, busy and vanished devices, failures part
// way, frame sizes and controls.
#include "CameraSupport.h"
#include "TestSupport.h"

#include "capture/CaptureDevice.h"
#include "capture/FrameScaler.h"
#include "capture/SimulatedCamera.h"

#include <QElapsedTimer>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <linux/videodev2.h>

using capture::CaptureDevice;
using capture::SimulatedCamera;
using testsupport::Near;

const quint32 kYuyv = SimulatedCamera::kYuyv;
const quint32 kMjpeg = SimulatedCamera::kMjpeg;

namespace {

// Builds "file=card" for each device, for example "video2=Ten", so order and card names are
// checked together.
QStringList Names(const std::vector<capture::DeviceInfo> &devices)
{
    QStringList names;
    for (const auto &d : devices)
        names << QFileInfo(d.path).fileName() + QLatin1Char('=') + d.card;
    return names;
}

class CaptureDeviceTest : public ::testing::Test {
protected:
    // Each test starts with one camera at /dev/video0. `node` is the number the simulation gave it
    // and is used to steer that camera.
    CaptureDeviceTest() { node = camera.AddCamera(QStringLiteral("/dev/video0"), QStringLiteral("Desk camera")); }

    SimulatedCamera camera;
    int node;
};

} // namespace

TEST(CaptureDeviceList, NumericOrderAndOnlyNodesThatCaptureVideo)
{
    SimulatedCamera camera;
    // A card name that fills its whole 32-byte field, without a terminator.
    const QString longName = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    camera.AddCamera(QStringLiteral("/dev/video10"), QStringLiteral("Ten"));
    camera.AddCamera(QStringLiteral("/dev/video2"), longName + QStringLiteral("-beyond"));
    camera.AddNode(QStringLiteral("/dev/video3"), QStringLiteral("Two metadata"), SimulatedCamera::NodeKind::Metadata);
    camera.AddNode(QStringLiteral("/dev/video4"), QStringLiteral("Output"), SimulatedCamera::NodeKind::Output);
    camera.AddCamera(QStringLiteral("/dev/videoX"), QStringLiteral("Not a node"));
    camera.AddCamera(QStringLiteral("/dev/video1"), QStringLiteral("Busy one"));
    // The next open of node 5 fails with EACCES. The expected list keeps only the two cameras with
    // numeric names and drops the metadata and output nodes.
    camera.FailNext(5, QStringLiteral("open"), EACCES);

    // video2 comes before video10, so the names are sorted by number, not as text.
    EXPECT_EQ(Names(capture::EnumerateDevices(camera.Calls())),
              (QStringList{QStringLiteral("video2=") + longName, QStringLiteral("video10=Ten")}));
    // Every node the list opened was closed again.
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(camera.OpenHandles(n), 0) << n;
}

TEST(CaptureDeviceList, RealTableOnAFolderWithoutDevices)
{
    QTemporaryDir dir;
    for (const char *name : {"video10", "video2", "videoX", "other"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const capture::DeviceCalls calls = capture::V4l2Calls(dir.path());
    // Three of the four names start with "video", including "videoX"; "other" is not counted.
    EXPECT_EQ(calls.nodes().size(), 3);
    // Plain files are no video devices.
    EXPECT_TRUE(capture::EnumerateDevices(calls).empty());
}

TEST_F(CaptureDeviceTest, KeepsOnlyTheNewestFrameAndGivesEveryBufferBack)
{
    CaptureDevice device(camera.Calls());
    ASSERT_TRUE(device.Open(QStringLiteral("/dev/video0")));
    EXPECT_EQ(device.Card(), QStringLiteral("Desk camera"));
    EXPECT_EQ(device.Size(), QSize(640, 480));
    // Opening does not claim the camera.
    EXPECT_FALSE(camera.BuffersHeld(node));
    // The device log shows no format was set, so opening only reads the current state.
    EXPECT_FALSE(camera.Log.join(QLatin1Char(',')).contains(QStringLiteral("S_FMT")));
    ASSERT_TRUE(device.StartStreaming());

    EXPECT_EQ(device.FetchNewest(), CaptureDevice::Fetch::NoFrame);
    // Produce returns how many frames found a free buffer.
    EXPECT_EQ(camera.Produce(node, 3), 3);
    // Only the newest of the three frames (sequence 2) is kept. The other two buffers go back
    // without being converted.
    EXPECT_EQ(device.FetchNewest(), CaptureDevice::Fetch::NewFrame);
    EXPECT_EQ(device.Frame(), SimulatedCamera::Converted(kYuyv, 640, 480, 2));
    EXPECT_EQ(device.FetchNewest(), CaptureDevice::Fetch::NoFrame);
    EXPECT_EQ(device.Frame(), SimulatedCamera::Converted(kYuyv, 640, 480, 2));

    // All buffers went back: a full round can be filled again; frames beyond it are lost.
    EXPECT_EQ(camera.Produce(node, 6), 4);
    EXPECT_EQ(device.FetchNewest(), CaptureDevice::Fetch::NewFrame);
    EXPECT_EQ(device.Frame(), SimulatedCamera::Converted(kYuyv, 640, 480, 6));
    EXPECT_EQ(camera.Produce(node, 4), 4);

    device.Close();
    EXPECT_FALSE(camera.BuffersHeld(node));
    EXPECT_EQ(camera.OpenHandles(node), 0);
}

TEST_F(CaptureDeviceTest, ASecondStreamerIsRefusedUntilTheFirstCloses)
{
    CaptureDevice first(camera.Calls()), second(camera.Calls());
    ASSERT_TRUE(first.Open(QStringLiteral("/dev/video0")));
    ASSERT_TRUE(first.StartStreaming());
    ASSERT_TRUE(second.Open(QStringLiteral("/dev/video0")));
    EXPECT_FALSE(second.StartStreaming());
    // Only one handle may stream. The second gets EBUSY until the first closes.
    EXPECT_EQ(second.Error(), EBUSY);
    first.Close();
    EXPECT_TRUE(second.StartStreaming());
    second.Close();

    // Another program holds the camera: its size cannot change.
    const int held = testsupport::HoldElsewhere(camera, "/dev/video0");
    ASSERT_TRUE(second.Open(QStringLiteral("/dev/video0")));
    EXPECT_FALSE(second.SetFrameSize(QSize(1280, 720)));
    EXPECT_EQ(second.Error(), EBUSY);
    // The refused size leaves the camera at 640x480.
    EXPECT_EQ(camera.CurrentSize(node), QSize(640, 480));
    camera.Calls().close(held);
}

TEST_F(CaptureDeviceTest, ANewSizeFromASecondHandleRestartsThisProgramsStream)
{
    CaptureDevice streamer(camera.Calls()), settings(camera.Calls());
    ASSERT_TRUE(streamer.Open(QStringLiteral("/dev/video0")));
    ASSERT_TRUE(streamer.StartStreaming(CaptureDevice::Delivery::Thread));
    ASSERT_TRUE(settings.Open(QStringLiteral("/dev/video0")));
    // 1920x1080 exists only in MJPEG, so the camera changes format as well as size.
    ASSERT_TRUE(settings.SetFrameSize(QSize(1920, 1080)));
    EXPECT_EQ(camera.CurrentFormat(node), kMjpeg);
    EXPECT_EQ(settings.Size(), QSize(1920, 1080));
    // The stream goes on at the new size, from the same handle.
    EXPECT_TRUE(streamer.Streaming());
    camera.Produce(node);
    ASSERT_TRUE(streamer.WaitForFrame(5000));
    EXPECT_EQ(streamer.Frame(), SimulatedCamera::Converted(kMjpeg, 1920, 1080, 0));

    // The stream cannot start again: its owner learns it as a lost stream.
    camera.FailNext(node, QStringLiteral("VIDIOC_STREAMON"), ENOSPC);
    ASSERT_TRUE(settings.SetFrameSize(QSize(640, 480)));
    // The restart after the size change cannot start, so the owner's next fetch reports the stream
    // lost with the errno from STREAMON.
    EXPECT_EQ(streamer.FetchNewest(), CaptureDevice::Fetch::Lost);
    EXPECT_EQ(streamer.Error(), ENOSPC);
    EXPECT_FALSE(camera.BuffersHeld(node));
}

TEST_F(CaptureDeviceTest, AnUnpluggedCameraEndsTheStream)
{
    CaptureDevice device(camera.Calls());
    ASSERT_TRUE(device.Open(QStringLiteral("/dev/video0")));
    ASSERT_TRUE(device.StartStreaming());
    camera.Produce(node);
    ASSERT_EQ(device.FetchNewest(), CaptureDevice::Fetch::NewFrame);
    camera.Unplug(node);
    EXPECT_EQ(device.FetchNewest(), CaptureDevice::Fetch::Lost);
    EXPECT_EQ(device.Error(), ENODEV);
    EXPECT_FALSE(device.Streaming());
    EXPECT_FALSE(device.WaitForFrame(50));
    device.Close();
    EXPECT_EQ(camera.OpenHandles(node), 0);
    // An unplugged camera drops out of the list, and opening its path fails with ENOENT.
    EXPECT_TRUE(capture::EnumerateDevices(camera.Calls()).empty());
    EXPECT_FALSE(device.Open(QStringLiteral("/dev/video0")));
    EXPECT_EQ(device.Error(), ENOENT);
}

TEST_F(CaptureDeviceTest, AFailureWhileStartingReleasesWhatWasTaken)
{
    // The calls are listed in the order starting a stream makes them. Each case fails one step,
    // and the device must release everything taken before it.
    const struct {
        const char *call;
        int error;
    } cases[] = {
        {"VIDIOC_S_FMT", EINVAL},   {"VIDIOC_REQBUFS", ENOMEM}, {"VIDIOC_QUERYBUF", EINVAL},
        {"mmap", ENOMEM},           {"VIDIOC_QBUF", EIO},       {"VIDIOC_STREAMON", ENOSPC},
    };
    CaptureDevice device(camera.Calls());
    ASSERT_TRUE(device.Open(QStringLiteral("/dev/video0")));
    // The same device is used for every case, so each failure must leave it ready to start again.
    for (const auto &c : cases) {
        camera.FailNext(node, QString::fromLatin1(c.call), c.error);
        EXPECT_FALSE(device.StartStreaming()) << c.call;
        EXPECT_EQ(device.Error(), c.error) << c.call;
        EXPECT_FALSE(device.Streaming()) << c.call;
        EXPECT_FALSE(camera.BuffersHeld(node)) << c.call;
    }
    // With no failure armed, starting succeeds after all the failed attempts.
    EXPECT_TRUE(device.StartStreaming());
}

TEST_F(CaptureDeviceTest, AShortFrameIsDroppedAndTheLastGoodOneKept)
{
    CaptureDevice device(camera.Calls());
    ASSERT_TRUE(device.Open(QStringLiteral("/dev/video0")));
    ASSERT_TRUE(device.StartStreaming());
    camera.Produce(node);
    ASSERT_EQ(device.FetchNewest(), CaptureDevice::Fetch::NewFrame);
    camera.SetShortFrames(node, true);
    // Both short frames are dropped, so no new frame arrives and the frame of sequence 0 remains.
    camera.Produce(node, 2);
    EXPECT_EQ(device.FetchNewest(), CaptureDevice::Fetch::NoFrame);
    EXPECT_EQ(device.Frame(), SimulatedCamera::Converted(kYuyv, 640, 480, 0));
    // The dropped frame's buffer went back too.
    camera.SetShortFrames(node, false);
    // All four buffers are free again, so dropped frames also return their buffers.
    EXPECT_EQ(camera.Produce(node, 4), 4);
}

TEST_F(CaptureDeviceTest, FrameSizesAndControls)
{
    CaptureDevice device(camera.Calls());
    ASSERT_TRUE(device.Open(QStringLiteral("/dev/video0")));
    // The sizes of both formats, once each.
    EXPECT_EQ(device.FrameSizes(), (std::vector<QSize>{QSize(640, 480), QSize(1280, 720), QSize(1920, 1080)}));
    ASSERT_TRUE(device.StartStreaming());
    EXPECT_EQ(device.PixelFormat(), kYuyv);
    // A new size restarts the stream at that size, in the format with the higher rate there
    // (MJPEG at 30 fps rather than YUYV at 10).
    ASSERT_TRUE(device.SetFrameSize(QSize(1280, 720)));
    EXPECT_TRUE(device.Streaming());
    EXPECT_EQ(device.Size(), QSize(1280, 720));
    EXPECT_EQ(device.PixelFormat(), kMjpeg);

    const std::vector<capture::DeviceControl> controls = device.Controls();
    ASSERT_EQ(controls.size(), 4u);
    EXPECT_EQ(controls[0].name, QStringLiteral("Brightness"));
    EXPECT_EQ(controls[0].kind, capture::DeviceControl::Integer);
    const auto menu = std::find_if(controls.begin(), controls.end(),
                                   [](const auto &c) { return c.kind == capture::DeviceControl::Menu; });
    ASSERT_NE(menu, controls.end());
    EXPECT_EQ(menu->menu.size(), 3u);
    EXPECT_EQ(menu->menu[1].second, QStringLiteral("50 Hz"));

    // The brightness control changes the pictures the simulation produces, so the converted frame
    // must match one drawn at brightness 20.
    ASSERT_TRUE(device.SetControl(SimulatedCamera::kBrightness, 20));
    camera.Produce(node);
    ASSERT_EQ(device.FetchNewest(), CaptureDevice::Fetch::NewFrame);
    EXPECT_EQ(device.Frame(), SimulatedCamera::Converted(kMjpeg, 1280, 720, 0, 20));
}

TEST_F(CaptureDeviceTest, ANewSizeWhoseStreamDoesNotStartAgainIsAFailure)
{
    CaptureDevice device(camera.Calls());
    ASSERT_TRUE(device.Open(QStringLiteral("/dev/video0")));
    ASSERT_TRUE(device.StartStreaming());
    camera.FailNext(node, QStringLiteral("VIDIOC_STREAMON"), EIO);
    // The size change fails because the stream cannot start again. The device reports the errno
    // and holds no buffers.
    EXPECT_FALSE(device.SetFrameSize(QSize(1280, 720)));
    EXPECT_EQ(device.Error(), EIO);
    EXPECT_FALSE(device.Streaming());
    EXPECT_FALSE(camera.BuffersHeld(node));
    // The size was taken; the stream starts at it when asked again.
    ASSERT_TRUE(device.StartStreaming());
    EXPECT_EQ(device.Size(), QSize(1280, 720));
}

TEST_F(CaptureDeviceTest, AMenuIsAskedForItsFirstEntriesWhateverRangeTheDeviceClaims)
{
    // The camera's menu names entries 0 to 2; the device claims these ranges for it.
    const struct {
        int minimum, maximum;
        size_t entries;
    } cases[] = {{0, 2, 3}, {0, INT_MAX, 3}, {INT_MIN, INT_MAX, 0}, {INT_MAX - 1, INT_MAX, 0}};
    for (const auto &c : cases) {
        int asked = 0;
        capture::DeviceCalls calls = camera.Calls();
        // The camera's own ioctl is kept, and the wrapper calls it first. It then rewrites the
        // reported range of the power line control and counts each menu query.
        const auto ioctl = calls.ioctl;
        calls.ioctl = [&](int fd, unsigned long request, void *arg) {
            const int r = ioctl(fd, request, arg);
            auto *q = static_cast<v4l2_queryctrl *>(arg);
            if (request == VIDIOC_QUERYCTRL && r == 0 && q->id == SimulatedCamera::kPowerLineFrequency) {
                q->minimum = c.minimum;
                q->maximum = c.maximum;
            }
            asked += request == VIDIOC_QUERYMENU;
            return r;
        };
        CaptureDevice device(calls);
        ASSERT_TRUE(device.Open(QStringLiteral("/dev/video0")));
        const std::vector<capture::DeviceControl> controls = device.Controls();
        const auto menu = std::find_if(controls.begin(), controls.end(),
                                       [](const auto &d) { return d.id == SimulatedCamera::kPowerLineFrequency; });
        EXPECT_EQ(menu == controls.end() ? 0u : menu->menu.size(), c.entries) << c.minimum << ".." << c.maximum;
        EXPECT_LE(asked, 64) << c.minimum << ".." << c.maximum;
    }
}

TEST_F(CaptureDeviceTest, EachWebcamFormatIsConvertedToTheTestPicture)
{
    const struct {
        quint32 fourcc;
        QSize size;
        int tolerance; // mean difference from the drawn picture, per channel
    } cases[] = {{kYuyv, QSize(640, 480), 3}, {kYuyv, QSize(1280, 720), 3}, {kMjpeg, QSize(1280, 720), 3},
                 {kMjpeg, QSize(1920, 1080), 3}};
    for (const auto &c : cases) {
        SimulatedCamera cam;
        // Each case gets its own camera that offers only one format at one size, so the device
        // must stream that format.
        const int n = cam.AddCamera(QStringLiteral("/dev/video0"), QStringLiteral("Webcam"), {c.fourcc, c.size, 30});
        CaptureDevice device(cam.Calls());
        ASSERT_TRUE(device.Open(QStringLiteral("/dev/video0")));
        ASSERT_TRUE(device.StartStreaming());
        EXPECT_EQ(device.PixelFormat(), c.fourcc);
        // Frames 0 and 1 are produced; the newest, 1, is converted.
        cam.Produce(n, 2);
        ASSERT_EQ(device.FetchNewest(), CaptureDevice::Fetch::NewFrame);
        const graphics::Bitmap &got = device.Frame();
        EXPECT_EQ(got, SimulatedCamera::Converted(c.fourcc, c.size.width(), c.size.height(), 1));
        // Close to the drawn picture, the right way up and in B, G, R order.
        const graphics::Bitmap drawn = SimulatedCamera::Pattern(c.size.width(), c.size.height(), 1);
        ASSERT_EQ(got.Width(), drawn.Width());
        ASSERT_EQ(got.Height(), drawn.Height());
        qint64 diff = 0;
        for (int y = 0; y < got.Height(); ++y)
            for (int x = 0; x < got.Width() * 3; ++x)
                diff += std::abs(int(got.ScanLine(y)[x]) - int(drawn.ScanLine(y)[x]));
        // The mean absolute difference per channel byte must be at most 3. For 640x480 there are
        // 921,600 channel bytes, so by integer division the total may reach just under 4 *
        // 921,600.
        EXPECT_LE(diff / (qint64(got.Width()) * got.Height() * 3), c.tolerance) << c.size.width();
        const QImage view = got.View();
        const int w = got.Width(), h = got.Height();
        // The test picture has red at the top left, green at the top right, blue at the bottom
        // left and white at the bottom right. Sampling 4 pixels in from each corner checks both
        // orientation and channel order.
        EXPECT_TRUE(Near(view.pixel(4, 4), qRgb(255, 0, 0))) << c.size.width();
        EXPECT_TRUE(Near(view.pixel(w - 5, 4), qRgb(0, 255, 0))) << c.size.width();
        EXPECT_TRUE(Near(view.pixel(4, h - 5), qRgb(0, 0, 255))) << c.size.width();
        EXPECT_TRUE(Near(view.pixel(w - 5, h - 5), qRgb(255, 255, 255))) << c.size.width();
    }
}

TEST_F(CaptureDeviceTest, CorruptAndShortFramesAreSkippedOnTheCaptureThread)
{
    ASSERT_TRUE(SimulatedCamera::Converted(kMjpeg, 64, 48, 0).Width() == 64);
    // A corrupt MJPEG frame converts to an empty bitmap instead of throwing.
    EXPECT_TRUE(capture::ConvertFrame(kMjpeg, QSize(64, 48), SimulatedCamera::CorruptFrame()).Empty());
    CaptureDevice device(camera.Calls());
    ASSERT_TRUE(device.Open(QStringLiteral("/dev/video0")));
    ASSERT_TRUE(device.SetFrameSize(QSize(1280, 720)));
    ASSERT_TRUE(device.StartStreaming(CaptureDevice::Delivery::Thread));
    ASSERT_EQ(device.PixelFormat(), kMjpeg);
    camera.Produce(node);
    ASSERT_TRUE(device.WaitForFrame(5000));
    const graphics::Bitmap first = SimulatedCamera::Converted(kMjpeg, 1280, 720, 0);
    EXPECT_EQ(device.Frame(), first);

    // A corrupt frame, a burst of them, a cut frame: skipped, the stream goes on.
    for (int count : {1, 3}) {
        camera.CorruptNext(node, count);
        for (int i = 0; i < count; ++i)
            camera.Produce(node);
    }
    camera.SetShortFrames(node, true);
    camera.Produce(node);
    camera.SetShortFrames(node, false);
    // A passing read error of the device is one more bad frame.
    camera.FailNext(node, QStringLiteral("VIDIOC_DQBUF"), EIO);
    camera.CorruptNext(node, 1);
    camera.Produce(node);
    // None of the bad frames counts: no new frame arrives within 300 ms, the stream goes on, and
    // only the first frame was taken.
    EXPECT_FALSE(device.WaitForFrame(300));
    EXPECT_TRUE(device.Streaming());
    EXPECT_EQ(device.Frame(), first);
    EXPECT_EQ(device.FramesTaken(), 1u);
    // The next good frame is shown (one that found all buffers still full is lost, as with a camera).
    ASSERT_TRUE(testsupport::PumpUntil([&] {
        camera.Produce(node);
        return device.WaitForFrame(100);
    }));
    // The shown frame is the last produced, one less than the camera's next sequence number.
    EXPECT_EQ(device.Frame(), SimulatedCamera::Converted(kMjpeg, 1280, 720, camera.Sequence(node) - 1));
}

TEST_F(CaptureDeviceTest, AStreamBrokenForTwoSecondsEndsButAVanishedCameraAtOnce)
{
    // With clock frames the camera produces frames on its own, so the stream keeps receiving
    // frames while they are all corrupt.
    camera.SetClockFrames(true);
    CaptureDevice device(camera.Calls());
    ASSERT_TRUE(device.Open(QStringLiteral("/dev/video0")));
    ASSERT_TRUE(device.StartStreaming(CaptureDevice::Delivery::Thread));
    ASSERT_TRUE(device.WaitForFrame(5000));
    // 1 << 20 is 1,048,576 corrupt frames, more than arrive during the test, so every frame stays
    // bad.
    camera.CorruptNext(node, 1 << 20);
    QElapsedTimer broken;
    broken.start();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return device.FetchNewest() == CaptureDevice::Fetch::Lost; }));
    // The stream is only reported lost after kBrokenStreamMs of bad frames. 100 ms is allowed for
    // timer slack.
    EXPECT_GE(broken.elapsed(), CaptureDevice::kBrokenStreamMs - 100);
    EXPECT_EQ(device.Error(), EPROTO);
    EXPECT_FALSE(camera.BuffersHeld(node));

    camera.CorruptNext(node, 0);
    // With corruption turned off, the same device can start streaming again.
    ASSERT_TRUE(device.StartStreaming(CaptureDevice::Delivery::Thread));
    camera.Unplug(node);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return device.FetchNewest() == CaptureDevice::Fetch::Lost; }));
    EXPECT_EQ(device.Error(), ENODEV);
}

TEST(CaptureDeviceList, ADeviceThatDoesNotAnswerIsSkippedWithItsName)
{
    SimulatedCamera camera;
    camera.AddCamera(QStringLiteral("/dev/video0"), QStringLiteral("Quick"));
    const int slow = camera.AddCamera(QStringLiteral("/dev/video1"), QStringLiteral("Stuck"));
    camera.AddCamera(QStringLiteral("/dev/video2"), QStringLiteral("Also quick"));
    // The middle camera takes 3000 ms to answer. The list must go on without it and report its
    // name as skipped.
    camera.SetSlowAnswer(slow, 3000);
    QStringList skipped;
    EXPECT_EQ(Names(capture::EnumerateDevices(camera.Calls(), &skipped)),
              (QStringList{QStringLiteral("video0=Quick"), QStringLiteral("video2=Also quick")}));
    EXPECT_EQ(skipped, QStringList{QStringLiteral("video1")});
    // Still not answering: skipped at once, not asked again.
    skipped.clear();
    capture::EnumerateDevices(camera.Calls(), &skipped);
    EXPECT_EQ(skipped, QStringList{QStringLiteral("video1")});
    // Once it has answered it is listed again.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return camera.OpenHandles(slow) == 0; }));
    camera.SetSlowAnswer(slow, 0);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return capture::EnumerateDevices(camera.Calls()).size() == 3; }));
}

TEST(FrameScaler, AveragesWhenShrinkingAndKeepsTheOrientation)
{
    graphics::Bitmap frame(4, 2);
    // Left half: blue 100 and 200 -> 150; right half: red 40 and 80 -> 60.
    const uint8_t rows[2][12] = {{100, 0, 0, 200, 0, 0, 0, 0, 40, 0, 0, 80},
                                 {100, 0, 0, 200, 0, 0, 0, 0, 40, 0, 0, 80}};
    for (int y = 0; y < 2; ++y)
        std::memcpy(frame.ScanLine(y), rows[y], 12);
    capture::FrameScaler scaler;
    QImage half = scaler.Scale(frame, QSize(2, 1));
    EXPECT_EQ(half.pixel(0, 0), qRgb(0, 0, 150));
    EXPECT_EQ(half.pixel(1, 0), qRgb(60, 0, 0));
    // Enlarging takes the nearest pixel.
    QImage big = scaler.Scale(frame, QSize(8, 4));
    // At 8x4, output pixel (2,3) takes source pixel (1,1), which holds blue 200.
    EXPECT_EQ(big.pixel(2, 3), qRgb(0, 0, 200));

    const QImage small = scaler.Scale(SimulatedCamera::Pattern(640, 480, 0), QSize(64, 48));
    EXPECT_EQ(small.pixel(0, 0), qRgb(255, 0, 0));   // top left red
    EXPECT_EQ(small.pixel(63, 0), qRgb(0, 255, 0));  // top right green
    EXPECT_EQ(small.pixel(0, 47), qRgb(0, 0, 255));  // bottom left blue
    // An empty frame scales to a null QImage.
    EXPECT_TRUE(scaler.Scale(graphics::Bitmap(), QSize(10, 10)).isNull());
}
