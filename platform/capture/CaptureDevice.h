// The V4L2 device core: open, format, memory-mapped streaming on a capture thread,
// conversion of the camera's own format (YUYV, MJPEG, ...) to BGR24 with libv4lconvert, newest
// frame, controls and frame sizes. It reaches devices only through the table of device calls.
#pragma once

#include "DeviceCalls.h"
#include "DeviceList.h"
#include "FrameScaler.h"

#include "graphics/Bitmap.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <linux/videodev2.h>
#include <mutex>
#include <thread>
#include <vector>

struct v4lconvert_data;

namespace capture {

// Whether frames of this V4L2 pixel format can be converted to BGR24.
bool Convertible(quint32 fourcc);
// One frame of the format converted to BGR24 with libv4lconvert; empty when it cannot be.
graphics::Bitmap ConvertFrame(quint32 fourcc, QSize size, const QByteArray &data);

// The operator's text for a device error (errno; EPROTO: a stream without good frames).
QString CameraErrorText(int error);
// The texts shown when the live picture ends, and when a stream does not start.
QString PreviewEndedText(int error);
QString StreamRefusedText(int error);

// A format, size and rate a device offers.
struct CaptureMode {
    quint32 fourcc = 0;
    QSize size;
    double fps = 0; // 0 when the device does not say
};

// A device control (brightness, a menu, a switch...).
struct DeviceControl {
    enum Kind { Integer, Boolean, Menu };
    quint32 id = 0;
    Kind kind = Integer;
    QString name;
    int minimum = 0, maximum = 0, step = 1, defaultValue = 0, value = 0;
    std::vector<std::pair<int, QString>> menu; // value, name
};

// One open device. Its owner calls it from one thread. Streaming either hands frames to the
// caller's FetchNewest (Delivery::Caller), or runs a capture thread that dequeues and converts
// every frame and keeps the newest, which FetchNewest then only takes over (Delivery::Thread).
class CaptureDevice {
public:
    explicit CaptureDevice(const DeviceCalls &calls = Devices());
    ~CaptureDevice();
    CaptureDevice(const CaptureDevice &) = delete;
    CaptureDevice &operator=(const CaptureDevice &) = delete;

    // Opens the node (not blocking), checks that it captures video and reads its format. Does
    // not claim the device: another handle may be streaming from it.
    bool Open(const QString &path);
    // Stops streaming, releases the buffers and closes the device at once.
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    const QString &Path() const { return path_; }
    const QString &Card() const { return card_; }
    // errno of the last failure.
    int Error() const { return error_; }
    // Frame size of the current format (0 x 0 when unknown).
    QSize Size() const { return size_; }

    enum class Delivery { Caller, Thread };
    // Sets the device's current format when it can be converted (else the best one at its size),
    // maps the buffers and starts the stream. False when the device is busy with another handle
    // (EBUSY), the bus has no room for the stream (ENOSPC) or it fails.
    bool StartStreaming(Delivery delivery = Delivery::Caller);
    void StopStreaming();
    bool Streaming() const { return streaming_; }
    // The camera's own pixel format while streaming (V4L2 fourcc).
    quint32 PixelFormat() const { return fourcc_; }

    enum class Fetch { NewFrame, NoFrame, Lost };
    // Takes the newest frame (Frame); older ones go back to the device at once. A corrupt or short
    // frame is skipped. Lost: the stream ended (Error: ENODEV for an unplugged camera, EPROTO for
    // a stream that sent no good frame for kBrokenStreamMs) and has been stopped.
    Fetch FetchNewest();
    // Waits up to timeoutMs for a frame newer than the current one (streaming only). With the
    // capture thread on the user-interface thread, the interface keeps painting meanwhile (input
    // waits until the end).
    bool WaitForFrame(int timeoutMs);
    static constexpr int kBrokenStreamMs = 2000;

    // The newest frame (24 bits, top-down); empty before the first.
    const graphics::Bitmap &Frame() const { return frame_; }
    // With the capture thread: each frame is also scaled to this size for the live picture, so
    // that painting it costs the interface next to nothing. Preview is the newest frame's picture
    // at that size (null when there is none at the size last asked for).
    void SetPreviewSize(QSize size);
    const QImage &Preview() const { return preview_; }
    bool HasFrame() const { return !frame_.Empty(); }
    void DropFrame()
    {
        frame_ = graphics::Bitmap();
        preview_ = QImage();
    }
    // The newest frame's bytes as the device delivered them, and its capture time in ms.
    quint32 FrameBytes() const { return frameBytes_; }
    quint32 FrameTimeMs() const { return frameTimeMs_; }
    quint64 FramesTaken() const { return framesTaken_; }

    // The formats, sizes and rates the device offers that can be converted.
    std::vector<CaptureMode> Modes();
    // Frame sizes of those formats, smallest first.
    std::vector<QSize> FrameSizes();
    // Sets the frame size in the format with the highest rate at that size (restarting the stream
    // when streaming). When another handle of this program streams from the device, its stream is
    // stopped for the change and started again. False when the device refuses, for example
    // because another program streams from it.
    bool SetFrameSize(QSize size);

    std::vector<DeviceControl> Controls();
    bool SetControl(quint32 id, int value);

private:
    enum class Take { Frame, Nothing, Bad, Lost };
    bool ReadFormat();
    bool Fail(int error);
    void Unmap();
    // Stream off, buffers unmapped and given back to the driver.
    void ReleaseBuffers();
    bool SetFormat(quint32 fourcc, QSize size);
    // Dequeues every ready buffer, converts the newest into `into`, queues them all again.
    Take TakeFromDevice(graphics::Bitmap &into, int &error, quint32 &bytes, quint32 &timeMs);
    bool Convert(const uint8_t *data, quint32 bytes, graphics::Bitmap &into);
    void CaptureLoop();
    void StopThread();
    // Another handle of this program changes the format: the stream stops and starts again.
    void Pause();
    void Resume();

    const DeviceCalls calls_;
    int fd_ = -1;
    QString path_;
    QString card_;
    int error_ = 0;
    QSize size_;
    quint32 fourcc_ = 0;
    v4l2_format source_{};
    quint32 imageBytes_ = 0; // the least a frame of an uncompressed format has
    v4lconvert_data *convert_ = nullptr;
    std::vector<uint8_t> scratch_;
    struct Buffer {
        void *start = nullptr;
        size_t length = 0;
    };
    std::vector<Buffer> buffers_;
    bool streaming_ = false;
    Delivery delivery_ = Delivery::Caller;
    bool paused_ = false;
    graphics::Bitmap frame_;
    quint32 frameBytes_ = 0;
    quint32 frameTimeMs_ = 0;
    std::atomic<quint64> framesTaken_{0};

    // The capture thread and what it hands over.
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex handover_;
    graphics::Bitmap back_;    // the thread's
    graphics::Bitmap pending_; // newest converted frame not yet taken
    bool pendingNew_ = false;
    QSize previewSize_;
    QImage pendingPreview_;
    QImage preview_;
    FrameScaler threadScaler_;
    quint32 pendingBytes_ = 0, pendingTimeMs_ = 0;
    bool ended_ = false; // the thread stopped on an error
    int endError_ = 0;
    // A stream that the other handle could not start again.
    int lostError_ = 0;
};

} // namespace capture
