// A simulated V4L2 camera behind the table of device calls: the tests' camera, and the one a
// program installs in place of the video devices when asked to.
#pragma once

#include "DeviceCalls.h"

#include "graphics/Bitmap.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

namespace capture {

// Speaks the V4L2 protocol as a UVC camera does: capability flags, one BGR24 format with discrete
// frame sizes, controls with a menu, memory-mapped buffers (REQBUFS, QUERYBUF, QBUF, DQBUF,
// STREAMON, STREAMOFF), one streamer per device (EBUSY for a second handle), ENODEV after an
// unplug. Frames carry a known moving pattern (Pattern). Nodes that are not cameras (a camera's
// metadata node, an output) can be added too.
class SimulatedCamera {
public:
    enum class NodeKind { Camera, Metadata, Output };

    SimulatedCamera();
    ~SimulatedCamera();
    SimulatedCamera(const SimulatedCamera &) = delete;
    SimulatedCamera &operator=(const SimulatedCamera &) = delete;

    static std::vector<QSize> DefaultSizes();

    // Adds a node and returns its number (0, 1, ... in the order added).
    int AddCamera(const QString &path, const QString &card, QSize size = QSize(640, 480),
                  std::vector<QSize> sizes = DefaultSizes());
    int AddNode(const QString &path, const QString &card, NodeKind kind);

    // The table of calls that reaches this camera; valid while it lives.
    const DeviceCalls &Calls() const { return calls_; }

    // Frames arrive only through Produce (the default, for tests), or by the clock at 30 a second.
    void SetClockFrames(bool on) { clockFrames_ = on; }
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
    // The node's frames report fewer bytes than their format needs.
    void SetShortFrames(int node, bool on);

    QSize CurrentSize(int node) const;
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
    int Open(const char *path, int flags);
    int Close(int fd);
    void *Mmap(size_t length, int fd, int64_t offset);
    int Munmap(void *start);
    int Poll(pollfd *fds, nfds_t count, int timeoutMs);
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
    DeviceCalls calls_;
};

// The camera a program installs in place of the video devices: one camera at /dev/video0,
// 640 x 480, frames by the clock.
SimulatedCamera &ProgramSimulatedCamera();

} // namespace capture
