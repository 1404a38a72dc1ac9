// A simulated V4L2 camera behind the table of device calls: the tests' camera, and the one a
// program installs in place of the video devices when asked to.
#pragma once

#include "DeviceCalls.h"

#include "graphics/Bitmap.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace capture {

// Speaks the V4L2 protocol as a USB webcam does: capability flags, the formats a webcam offers
// (YUYV and MJPEG, no RGB) with discrete frame sizes and rates, controls with a menu,
// memory-mapped buffers (REQBUFS, QUERYBUF, QBUF, DQBUF, STREAMON, STREAMOFF), one streamer per
// device (EBUSY for a second handle), ENODEV after an unplug. Frames carry a known moving pattern
// (Pattern), encoded in the current format. Nodes that are not cameras (a camera's metadata node,
// an output) can be added too. The calls may come from several threads.
class SimulatedCamera {
public:
    enum class NodeKind { Camera, Metadata, Output };

    // One format, frame size and frame rate the camera offers.
    struct Mode {
        quint32 fourcc = 0;
        QSize size;
        int fps = 30;
        bool operator==(const Mode &o) const { return fourcc == o.fourcc && size == o.size; }
    };
    static const quint32 kYuyv;
    static const quint32 kMjpeg;

    SimulatedCamera();
    ~SimulatedCamera();
    SimulatedCamera(const SimulatedCamera &) = delete;
    SimulatedCamera &operator=(const SimulatedCamera &) = delete;

    // What most webcams offer: YUYV at 640 x 480 (30 fps) and 1280 x 720 (10 fps), MJPEG at
    // 1280 x 720 and 1920 x 1080 (30 fps).
    static std::vector<Mode> WebcamModes();

    // Adds a node and returns its number (0, 1, ... in the order added). The camera starts in
    // `start`, which joins `modes` when it is not among them.
    int AddCamera(const QString &path, const QString &card, Mode start = {kYuyv, QSize(640, 480), 30},
                  std::vector<Mode> modes = WebcamModes());
    int AddNode(const QString &path, const QString &card, NodeKind kind);

    // The table of calls that reaches this camera; valid while it lives.
    const DeviceCalls &Calls() const { return calls_; }

    // Frames arrive only through Produce (the default, for tests), or by the clock at the rate
    // of the current mode.
    void SetClockFrames(bool on);
    // The pattern repeats after `count` frames (0: never), so that encoded frames can be reused.
    void SetLoopFrames(quint32 count);
    // Captures `count` frames on the node: each fills the oldest queued buffer, or is dropped when
    // none is queued (or the node is not streaming). Returns the number of buffers filled.
    int Produce(int node, int count = 1);
    // Frames captured on the node so far (the number of the next frame).
    quint32 Sequence(int node) const;

    // The camera goes away: open handles get ENODEV, the node disappears from the list.
    void Unplug(int node);
    // The next `call` on the node fails with `error`: "open", "mmap" or an ioctl name such as
    // "VIDIOC_STREAMON".
    void FailNext(int node, const QString &call, int error);
    // The node's frames report fewer bytes than their format needs (MJPEG: cut in half).
    void SetShortFrames(int node, bool on);
    // The node's next `count` frames are corrupt MJPEG data (any format).
    void CorruptNext(int node, int count);
    // Opening the node takes `ms` before it answers.
    void SetSlowAnswer(int node, int ms);

    QSize CurrentSize(int node) const;
    quint32 CurrentFormat(int node) const;
    int ControlValue(int node, quint32 id) const;
    // Handles open on the node, and whether one of them holds buffers.
    int OpenHandles(int node) const;
    bool BuffersHeld(int node) const;

    // Every call that changes or asks the device, as "NAME path" (frame traffic - QBUF, DQBUF,
    // poll - is left out). Off for the program's camera.
    QStringList Log;
    bool Logging = true;

    // The pattern of frame `frame` at the given size and brightness, in BGR24 rows: a gradient, a
    // light oval in the middle, pure red, green and blue strips at the left, red, green, blue and
    // white corners (top left, top right, bottom left, bottom right), the frame number in 16 black
    // and white blocks along the top edge, and a yellow bar that moves right with every frame.
    static void DrawPattern(uint8_t *rows, int width, int height, int stride, quint32 frame,
                            int brightness = 0);
    static graphics::Bitmap Pattern(int width, int height, quint32 frame, int brightness = 0);
    // The bytes the camera sends for that pattern in the format (YUYV rows, or a JPEG stream).
    static QByteArray Encoded(quint32 fourcc, int width, int height, quint32 frame, int brightness = 0);
    // What the capture core makes of those bytes: the converted test picture.
    static graphics::Bitmap Converted(quint32 fourcc, int width, int height, quint32 frame, int brightness = 0);
    // A frame that no decoder accepts: a JPEG start, noise, a JPEG end.
    static QByteArray CorruptFrame();

    // Control ids the camera offers (standard V4L2 ids).
    static const quint32 kBrightness;
    static const quint32 kContrast;
    static const quint32 kPowerLineFrequency;
    static const quint32 kAutoWhiteBalance;

private:
    struct Node;
    struct Handle {
        int node;
        int flags;
    };
    struct Mapping {
        std::shared_ptr<std::vector<uint8_t>> memory;
    };

    int Ioctl(int fd, unsigned long request, void *arg);
    int IoctlLocked(int fd, unsigned long request, void *arg);
    int Open(const char *path, int flags);
    int Close(int fd);
    void *Mmap(size_t length, int fd, int64_t offset);
    int Munmap(void *start);
    int Poll(std::unique_lock<std::recursive_mutex> &lock, pollfd *fds, nfds_t count, int timeoutMs);
    bool TakeFailure(Node &node, const QString &call);
    void DeliverDueFrames(Node &node);
    bool FillNext(Node &node);
    void ReleaseBuffers(Node &node);
    void Record(const QString &call, const Node &node);

    std::vector<std::unique_ptr<Node>> nodes_;
    std::map<int, Handle> handles_;
    std::map<void *, Mapping> mappings_;
    int nextFd_ = 7000;
    bool clockFrames_ = false;
    quint32 loopFrames_ = 0;
    DeviceCalls calls_;
    // The lock and the liveness of the camera, shared with the table of calls: a call that
    // comes after the camera has gone (a listing's late thread) fails with ENODEV.
    struct Guard {
        std::recursive_mutex mutex;
        std::condition_variable_any changed;
        int callsWaiting = 0;
        bool alive = true;
    };
    std::shared_ptr<Guard> guard_ = std::make_shared<Guard>();
    std::recursive_mutex &mutex_ = guard_->mutex;
    std::condition_variable_any &changed_ = guard_->changed;
};

// The camera a program installs in place of the video devices: one webcam at /dev/video0,
// MJPEG 1280 x 720, frames by the clock.
SimulatedCamera &ProgramSimulatedCamera();

} // namespace capture
