// The V4L2 device core: device list, open, format, memory-mapped streaming, newest frame as
// BGR24, controls and frame sizes. It reaches devices only through the table of device calls.
#pragma once

#include "DeviceCalls.h"

#include "graphics/Bitmap.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

namespace capture {

// One device that captures video.
struct DeviceInfo {
    QString path;
    QString card;    // the device's name
    QString driver;
    quint32 version = 0;
};

// The nodes of the table that capture video (not output, memory-to-memory or metadata nodes),
// in the numeric order of their names: video2 before video10.
std::vector<DeviceInfo> EnumerateDevices(const DeviceCalls &calls = Devices());

// A device control (brightness, a menu, a switch...).
struct DeviceControl {
    enum Kind { Integer, Boolean, Menu };
    quint32 id = 0;
    Kind kind = Integer;
    QString name;
    int minimum = 0, maximum = 0, step = 1, defaultValue = 0, value = 0;
    std::vector<std::pair<int, QString>> menu; // value, name
};

// One open device. Everything runs on the caller's thread; nothing blocks but WaitForFrame.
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

    // Asks the device for BGR24 frames at its current size, maps the buffers and starts the
    // stream. False when the device is busy with another handle or fails.
    bool StartStreaming();
    void StopStreaming();
    bool Streaming() const { return streaming_; }

    enum class Fetch { NewFrame, NoFrame, Lost };
    // Takes every frame the device has ready, keeps the newest (Frame) and gives the older ones
    // back at once. Lost: the stream ended with an error (Error; ENODEV for an unplugged camera)
    // and has been stopped.
    Fetch FetchNewest();
    // Waits up to timeoutMs for a frame newer than the current one (streaming only).
    bool WaitForFrame(int timeoutMs);

    // The newest frame (24 bits, top-down); empty before the first.
    const graphics::Bitmap &Frame() const { return frame_; }
    bool HasFrame() const { return !frame_.Empty(); }
    void DropFrame() { frame_ = graphics::Bitmap(); }
    // The newest frame's bytes as the device delivered them, and its capture time in ms.
    quint32 FrameBytes() const { return frameBytes_; }
    quint32 FrameTimeMs() const { return frameTimeMs_; }
    quint64 FramesTaken() const { return framesTaken_; }

    // Frame sizes of the BGR24 format.
    std::vector<QSize> FrameSizes();
    // Sets the frame size (restarting the stream when streaming). False when the device refuses,
    // for example because another handle streams from it.
    bool SetFrameSize(QSize size);

    std::vector<DeviceControl> Controls();
    bool SetControl(quint32 id, int value);

private:
    bool ReadFormat();
    bool Fail(int error);
    void Unmap();
    // Stream off, buffers unmapped and given back to the driver.
    void ReleaseBuffers();

    const DeviceCalls calls_;
    int fd_ = -1;
    QString path_;
    QString card_;
    int error_ = 0;
    QSize size_;
    quint32 stride_ = 0;
    quint32 imageBytes_ = 0;
    struct Buffer {
        void *start = nullptr;
        size_t length = 0;
    };
    std::vector<Buffer> buffers_;
    bool streaming_ = false;
    graphics::Bitmap frame_;
    quint32 frameBytes_ = 0;
    quint32 frameTimeMs_ = 0;
    quint64 framesTaken_ = 0;
};

} // namespace capture
