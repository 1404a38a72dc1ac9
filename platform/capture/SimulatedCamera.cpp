// The simulated V4L2 camera: device nodes, buffers, controls and the moving test pattern.
#include "SimulatedCamera.h"

#include "CaptureDevice.h"

#include "graphics/Jpeg.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <limits>
#include <tuple>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/mman.h>
#include <thread>

namespace capture {

// Gives the class's public format and control constants their V4L2 values.
const quint32 SimulatedCamera::kYuyv = V4L2_PIX_FMT_YUYV;
const quint32 SimulatedCamera::kMjpeg = V4L2_PIX_FMT_MJPEG;
const quint32 SimulatedCamera::kBrightness = V4L2_CID_BRIGHTNESS;
const quint32 SimulatedCamera::kContrast = V4L2_CID_CONTRAST;
const quint32 SimulatedCamera::kPowerLineFrequency = V4L2_CID_POWER_LINE_FREQUENCY;
const quint32 SimulatedCamera::kAutoWhiteBalance = V4L2_CID_AUTO_WHITE_BALANCE;

namespace {

// REQBUFS clamps the count an application asks for to between 2 and this many buffers.
constexpr unsigned kMaxBuffers = 8;
// Limits on Encoded's cache: at most this many frames, and at most this many bytes while more than
// one frame is kept.
constexpr size_t kEncodedKept = 96;
constexpr qsizetype kEncodedBytesKept = 64 << 20;

// One control of a node, with its current value. For a menu, `menu` holds the item names indexed
// by item value, starting at 0.
struct SimControl {
    quint32 id;
    quint32 type;
    const char *name;
    int minimum, maximum, step, defaultValue;
    std::vector<const char *> menu;
    int value;
};

// Each node gets its own copy of these four controls, so changing one node's controls leaves the
// others alone.
std::vector<SimControl> DefaultControls()
{
    return {
        {V4L2_CID_BRIGHTNESS, V4L2_CTRL_TYPE_INTEGER, "Brightness", -64, 64, 1, 0, {}, 0},
        {V4L2_CID_CONTRAST, V4L2_CTRL_TYPE_INTEGER, "Contrast", 0, 95, 1, 32, {}, 32},
        {V4L2_CID_AUTO_WHITE_BALANCE, V4L2_CTRL_TYPE_BOOLEAN, "White Balance, Automatic", 0, 1, 1, 1, {}, 1},
        {V4L2_CID_POWER_LINE_FREQUENCY, V4L2_CTRL_TYPE_MENU, "Power Line Frequency", 0, 2, 1, 1,
         {"Disabled", "50 Hz", "60 Hz"}, 1},
    };
}

// The name is used both in the log and as the key FailNext matches. Every unknown request shares
// "VIDIOC_OTHER", so a failure set under that name hits whichever unknown request comes next.
const char *RequestName(unsigned long request)
{
    switch (request) {
    case VIDIOC_QUERYCAP: return "VIDIOC_QUERYCAP";
    case VIDIOC_ENUM_FMT: return "VIDIOC_ENUM_FMT";
    case VIDIOC_G_FMT: return "VIDIOC_G_FMT";
    case VIDIOC_S_FMT: return "VIDIOC_S_FMT";
    case VIDIOC_TRY_FMT: return "VIDIOC_TRY_FMT";
    case VIDIOC_ENUM_FRAMESIZES: return "VIDIOC_ENUM_FRAMESIZES";
    case VIDIOC_ENUM_FRAMEINTERVALS: return "VIDIOC_ENUM_FRAMEINTERVALS";
    case VIDIOC_REQBUFS: return "VIDIOC_REQBUFS";
    case VIDIOC_QUERYBUF: return "VIDIOC_QUERYBUF";
    case VIDIOC_QBUF: return "VIDIOC_QBUF";
    case VIDIOC_DQBUF: return "VIDIOC_DQBUF";
    case VIDIOC_STREAMON: return "VIDIOC_STREAMON";
    case VIDIOC_STREAMOFF: return "VIDIOC_STREAMOFF";
    case VIDIOC_QUERYCTRL: return "VIDIOC_QUERYCTRL";
    case VIDIOC_QUERYMENU: return "VIDIOC_QUERYMENU";
    case VIDIOC_G_CTRL: return "VIDIOC_G_CTRL";
    case VIDIOC_S_CTRL: return "VIDIOC_S_CTRL";
    case VIDIOC_ENUMINPUT: return "VIDIOC_ENUMINPUT";
    case VIDIOC_G_INPUT: return "VIDIOC_G_INPUT";
    case VIDIOC_S_INPUT: return "VIDIOC_S_INPUT";
    default: return "VIDIOC_OTHER";
    }
}

// Reports a failure the way a system call does: errno is set and -1 is returned.
int Fail(int error)
{
    errno = error;
    return -1;
}

// A name as long as the field fills it completely and has no terminator. Longer names are cut.
void CopyName(uint8_t *target, size_t size, const QString &text)
{
    // The whole field may be used: the name is not always terminated.
    std::memset(target, 0, size);
    const QByteArray bytes = text.toUtf8();
    std::memcpy(target, bytes.constData(), std::min(size, size_t(bytes.size())));
}

uint8_t Clamp(int v)
{
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// Bytes of a buffer in the format: two a pixel for YUYV, and as much for a compressed frame.
quint32 BufferBytes(QSize size)
{
    // Two bytes per pixel. For example, 1280 x 720 gives 1,843,200 bytes. Compressed frames get
    // the same room, and FillNext cuts a larger one to fit.
    return quint32(size.width()) * quint32(size.height()) * 2;
}

// BGR24 rows to YUYV: full-range luma, chroma of each pair of pixels averaged, scaled so that
// the conversion back (B = Y + 2.016 U, R = Y + 1.5 V) gives the colours again.
QByteArray ToYuyv(const graphics::Bitmap &picture)
{
    const int w = picture.Width(), h = picture.Height();
    QByteArray out(qsizetype(w) * h * 2, Qt::Uninitialized);
    auto *d = reinterpret_cast<uint8_t *>(out.data());
    for (int y = 0; y < h; ++y) {
        const uint8_t *p = picture.ScanLine(y);
        for (int x = 0; x < w; x += 2, d += 4) {
            const uint8_t *a = p + x * 3;
            const uint8_t *b = x + 1 < w ? a + 3 : a;
            // Full-range luma from BGR bytes, rounded. Pure blue (255, 0, 0) gives (114 * 255 +
            // 500) / 1000 = 29.
            auto luma = [](const uint8_t *q) { return (299 * q[2] + 587 * q[1] + 114 * q[0] + 500) / 1000; };
            const int ya = luma(a), yb = luma(b);
            const int bm = (a[0] + b[0]) / 2, rm = (a[2] + b[2]) / 2, ym = (ya + yb) / 2;
            d[0] = Clamp(ya);
            // U is built from the pair's mean blue minus its mean luma. For pure blue, 128 + (255
            // - 29) * 1000 / 2016 = 240, and 29 + 2.016 * 112 comes back to about 255.
            d[1] = Clamp(128 + (bm - ym) * 1000 / 2016);
            d[2] = Clamp(yb);
            // V is built from the mean red, with 2/3 as the inverse of 1.5. For pure blue, 128 +
            // (-29 * 2 / 3) = 128 - 19 = 109.
            d[3] = Clamp(128 + (rm - ym) * 2 / 3);
        }
    }
    return out;
}

} // namespace

// One device node and everything the simulated driver keeps for it.
struct SimulatedCamera::Node {
    QString path;
    QString card;
    NodeKind kind = NodeKind::Camera;
    std::vector<Mode> modes;
    Mode mode;
    QSize size;
    // Each node starts from its own fresh copy of the default controls.
    std::vector<SimControl> controls = DefaultControls();
    bool present = true;
    int openHandles = 0;
    int owner = -1; // the handle that holds the buffers
    struct Buffer {
        std::shared_ptr<std::vector<uint8_t>> memory;
        quint32 bytesused = 0;
        quint32 sequence = 0;
        timeval timestamp{};
        bool queued = false;
        bool done = false;
        int maps = 0;
    };
    // Buffers are indexed as the driver numbers them. `queued` and `done` hold those indices in
    // the order the buffers were queued or filled.
    std::vector<Buffer> buffers;
    std::deque<unsigned> queued;
    std::deque<unsigned> done;
    bool streaming = false;
    quint32 sequence = 0;
    // Started at STREAMON. `clockFrames` counts the frames the clock has produced since then.
    QElapsedTimer clock;
    qint64 clockFrames = 0;
    // Maps a call name to the errno its next call fails with; each entry is used up once it fires.
    std::map<QString, int> failures;
    bool shortFrames = false;
    int corruptFrames = 0;
    int slowMs = 0;

    quint32 ImageSize() const { return BufferBytes(size); }
    // The pattern is drawn with this value added to each channel. Without a brightness control, 0
    // is used.
    int Brightness() const
    {
        for (const SimControl &c : controls)
            if (c.id == V4L2_CID_BRIGHTNESS)
                return c.value;
        return 0;
    }
};

SimulatedCamera::SimulatedCamera()
{
    // Every call holds the camera's lock and first makes sure the camera is still there.
    const std::shared_ptr<Guard> guard = guard_;
    // Every call takes the camera's lock and fails with ENODEV and the fallback value once the
    // camera is gone. The guard is shared, so a copy of the table that outlives the camera still
    // sees that. The call's result is converted to the fallback's type.
    auto locked = [guard](auto fallback, auto &&call) {
        std::lock_guard<std::recursive_mutex> lock(guard->mutex);
        if (!guard->alive) {
            errno = ENODEV;
            return fallback;
        }
        return decltype(fallback)(call());
    };
    calls_.nodes = [this, locked] {
        return locked(QStringList(), [this] {
            QStringList paths;
            for (const auto &n : nodes_)
                if (n->present)
                    paths << n->path;
            return paths;
        });
    };
    // The node's delay is looked up under the lock, but the sleep happens without it. A listing
    // thread stuck on a slow node therefore does not block calls to other nodes. Open then checks
    // again whether the node is still present.
    calls_.open = [this, locked](const char *path, int flags) {
        // A slow device keeps its caller waiting, but not the other callers.
        const int slow = locked(0, [&] {
            int ms = 0;
            for (const auto &n : nodes_)
                if (n->path == QString::fromUtf8(path))
                    ms = n->slowMs;
            return ms;
        });
        if (slow > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(slow));
        return locked(-1, [&] { return Open(path, flags); });
    };
    calls_.close = [this, locked](int fd) { return locked(-1, [&] { return Close(fd); }); };
    calls_.ioctl = [this, locked](int fd, unsigned long request, void *arg) {
        return locked(-1, [&] { return Ioctl(fd, request, arg); });
    };
    // Only the length, fd and offset matter. The address, protection and flags are ignored, and so
    // is munmap's length.
    calls_.mmap = [this, locked](void *, size_t length, int, int, int fd, int64_t offset) {
        return locked(MAP_FAILED, [&] { return Mmap(length, fd, offset); });
    };
    calls_.munmap = [this, locked](void *start, size_t) { return locked(-1, [&] { return Munmap(start); }); };
    // A unique_lock is used because Poll gives up the lock while it waits.
    calls_.poll = [this, guard](pollfd *fds, nfds_t count, int timeoutMs) {
        std::unique_lock<std::recursive_mutex> lock(guard->mutex);
        if (!guard->alive) {
            errno = ENODEV;
            return -1;
        }
        return Poll(lock, fds, count, timeoutMs);
    };
}

SimulatedCamera::~SimulatedCamera()
{
    // The cached device list for this table is dropped first, so a later table at the same address
    // does not get it.
    ForgetDevices(&calls_);
    // Calls that come later fail; a poll that waits is woken and ends before the camera goes.
    std::unique_lock<std::recursive_mutex> lock(mutex_);
    // From now on every call through the table fails with ENODEV. A poll that is waiting wakes,
    // sees this, and leaves. The destructor blocks until no poll is inside.
    guard_->alive = false;
    changed_.notify_all();
    changed_.wait(lock, [this] { return guard_->callsWaiting == 0; });
}

std::vector<SimulatedCamera::Mode> SimulatedCamera::WebcamModes()
{
    // Two YUYV and two MJPEG modes. Formats are listed in this order, YUYV first.
    return {{kYuyv, QSize(640, 480), 30}, {kYuyv, QSize(1280, 720), 10},
            {kMjpeg, QSize(1280, 720), 30}, {kMjpeg, QSize(1920, 1080), 30}};
}

// The start mode is added to the list when it is missing; otherwise the equal entry from the list
// is used as the start. The list is never empty, and the returned index is the node number the
// test functions take.
int SimulatedCamera::AddCamera(const QString &path, const QString &card, Mode start, std::vector<Mode> modes)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto node = std::make_unique<Node>();
    node->path = path;
    node->card = card;
    node->kind = NodeKind::Camera;
    const auto found = std::find(modes.begin(), modes.end(), start);
    if (found == modes.end())
        modes.push_back(start);
    else
        start = *found;
    node->modes = std::move(modes);
    node->mode = start;
    node->size = start.size;
    nodes_.push_back(std::move(node));
    return int(nodes_.size()) - 1;
}

int SimulatedCamera::AddNode(const QString &path, const QString &card, NodeKind kind)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Built with AddCamera's default mode arguments. Only the kind is then changed. The recursive
    // lock lets AddCamera lock again.
    const int n = AddCamera(path, card);
    nodes_[size_t(n)]->kind = kind;
    return n;
}

void SimulatedCamera::SetClockFrames(bool on)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    clockFrames_ = on;
    // Wakes a waiting poll so that it works out its wait again under the new setting.
    changed_.notify_all();
}

void SimulatedCamera::SetLoopFrames(quint32 count)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // With a count, the pattern repeats every `count` frames, and Encoded's cache can serve the
    // repeats. Zero means the pattern never repeats.
    loopFrames_ = count;
}

void SimulatedCamera::Record(const QString &call, const Node &node)
{
    if (Logging)
        Log << call + QLatin1Char(' ') + node.path;
}

// Each planned failure fires once: errno is set and the entry is removed.
bool SimulatedCamera::TakeFailure(Node &node, const QString &call)
{
    auto it = node.failures.find(call);
    if (it == node.failures.end())
        return false;
    errno = it->second;
    node.failures.erase(it);
    return true;
}

// An unplugged node is treated like a missing file, giving ENOENT. Handles come from a counter and
// are never reused.
int SimulatedCamera::Open(const char *path, int flags)
{
    const QString p = QString::fromUtf8(path);
    for (size_t i = 0; i < nodes_.size(); ++i) {
        Node &n = *nodes_[i];
        if (n.path != p || !n.present)
            continue;
        Record(QStringLiteral("open"), n);
        if (TakeFailure(n, QStringLiteral("open")))
            return -1;
        const int fd = nextFd_++;
        handles_[fd] = {int(i), flags};
        ++n.openHandles;
        return fd;
    }
    return Fail(ENOENT);
}

// Only the node's own shared pointers are dropped. Memory that is still mapped is also held by
// `mappings_`, so it stays valid.
void SimulatedCamera::ReleaseBuffers(Node &node)
{
    node.streaming = false;
    node.buffers.clear();
    node.queued.clear();
    node.done.clear();
    node.owner = -1;
}

int SimulatedCamera::Close(int fd)
{
    auto it = handles_.find(fd);
    if (it == handles_.end())
        return Fail(EBADF);
    Node &n = *nodes_[size_t(it->second.node)];
    Record(QStringLiteral("close"), n);
    // Only the handle that owns the buffers frees them when it closes. Other handles just close.
    if (n.owner == fd)
        ReleaseBuffers(n); // mapped memory stays valid until it is unmapped
    --n.openHandles;
    handles_.erase(it);
    return 0;
}

void *SimulatedCamera::Mmap(size_t length, int fd, int64_t offset)
{
    auto it = handles_.find(fd);
    if (it == handles_.end()) {
        errno = EBADF;
        return MAP_FAILED;
    }
    Node &n = *nodes_[size_t(it->second.node)];
    if (TakeFailure(n, QStringLiteral("mmap")))
        return MAP_FAILED;
    if (!n.present) {
        errno = ENODEV;
        return MAP_FAILED;
    }
    // Each buffer's offset is its index times the image size rounded up to 4096. For 1920 x 1080,
    // 4,147,200 bytes round up to 4,149,248, so buffer 1 sits at that offset. QUERYBUF hands out
    // offsets computed the same way.
    const int64_t span = int64_t(n.ImageSize() + 4095) / 4096 * 4096;
    const int64_t index = span > 0 ? offset / span : -1;
    // Only the owning handle may map. The offset must be a whole multiple of the span naming an
    // existing buffer, and the length must not exceed that buffer.
    if (n.owner != fd || index < 0 || offset % span != 0 || size_t(index) >= n.buffers.size() ||
        length > n.buffers[size_t(index)].memory->size()) {
        errno = EINVAL;
        return MAP_FAILED;
    }
    auto &buffer = n.buffers[size_t(index)];
    ++buffer.maps;
    void *start = buffer.memory->data();
    mappings_[start] = {buffer.memory};
    return start;
}

// Lowers the map count of the buffer this mapping belongs to, which REQBUFS checks. Memory already
// released from its node matches no buffer, so only the mapping entry goes.
int SimulatedCamera::Munmap(void *start)
{
    auto it = mappings_.find(start);
    if (it == mappings_.end())
        return Fail(EINVAL);
    for (auto &n : nodes_)
        for (auto &b : n->buffers)
            if (b.memory == it->second.memory && b.maps > 0)
                --b.maps;
    mappings_.erase(it);
    return 0;
}

int SimulatedCamera::Poll(std::unique_lock<std::recursive_mutex> &lock, pollfd *fds, nfds_t count, int timeoutMs)
{
    const std::shared_ptr<Guard> guard = guard_;
    // Counted so that the destructor waits for this call to leave.
    ++guard->callsWaiting;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeoutMs));
    int ready = 0;
    for (;;) {
        qint64 nextDue = -1;
        // Every descriptor is checked on each pass. An unknown handle reports POLLNVAL, an
        // unplugged node POLLERR|POLLHUP, and a node that is not streaming or is owned by another
        // handle POLLERR. Each of these counts as ready and ends the wait at once.
        for (nfds_t i = 0; i < count; ++i) {
            fds[i].revents = 0;
            auto it = handles_.find(fds[i].fd);
            if (it == handles_.end()) {
                fds[i].revents = POLLNVAL;
                ++ready;
                continue;
            }
            Node &n = *nodes_[size_t(it->second.node)];
            if (!n.present) {
                fds[i].revents = POLLERR | POLLHUP;
                ++ready;
                continue;
            }
            if (!n.streaming || n.owner != fds[i].fd) {
                fds[i].revents = POLLERR;
                ++ready;
                continue;
            }
            DeliverDueFrames(n);
            if (!n.done.empty()) {
                fds[i].revents = fds[i].events & (POLLIN | POLLRDNORM);
                ++ready;
            } else if (clockFrames_) {
                const int fps = std::max(1, n.mode.fps);
                // Milliseconds until the clock's next frame. At 30 fps, with 4 frames made and 150
                // ms gone, that is 5 * 1000 / 30 - 150 = 16.
                const qint64 due = (n.clockFrames + 1) * 1000 / fps - n.clock.elapsed();
                nextDue = nextDue < 0 ? due : std::min(nextDue, due);
            }
        }
        // A timeout of 0 checks once. Otherwise the wait ends at the deadline, or as soon as any
        // descriptor is ready.
        if (ready > 0 || timeoutMs == 0 || std::chrono::steady_clock::now() >= deadline)
            break;
        // Waits for the clock's next frame, or for a frame produced, an unplug or a change.
        auto until = deadline;
        if (nextDue >= 0)
            until = std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<qint64>(1, nextDue)));
        guard->changed.wait_until(lock, until);
        // Woken by the destructor: the call leaves with ENODEV without touching any node.
        if (!guard->alive) {
            // The camera is going: it waits for this call to end before it goes.
            --guard->callsWaiting;
            guard->changed.notify_all();
            errno = ENODEV;
            return -1;
        }
    }
    --guard->callsWaiting;
    guard->changed.notify_all();
    return ready;
}

// Fills buffers for every frame the clock says is due since STREAMON. Frames due but left unfilled
// are skipped, never made up later.
void SimulatedCamera::DeliverDueFrames(Node &node)
{
    if (!clockFrames_ || !node.streaming)
        return;
    const qint64 due = node.clock.elapsed() * std::max(1, node.mode.fps) / 1000;
    // A slow reader loses frames, as with a real camera; at most one round of buffers is filled.
    if (due - node.clockFrames > qint64(node.buffers.size())) {
        node.sequence += quint32(due - node.clockFrames - qint64(node.buffers.size()));
        node.clockFrames = due - qint64(node.buffers.size());
    }
    while (node.clockFrames < due) {
        ++node.clockFrames;
        FillNext(node);
    }
}

bool SimulatedCamera::FillNext(Node &node)
{
    // The frame number is taken even when no buffer is queued. A frame that finds no buffer is
    // lost, and the reader sees a gap in the sequence.
    const quint32 frame = node.sequence++;
    if (!node.streaming || node.queued.empty())
        return false;
    const unsigned index = node.queued.front();
    node.queued.pop_front();
    auto &b = node.buffers[index];
    const quint32 pattern = loopFrames_ ? frame % loopFrames_ : frame;
    QByteArray data;
    if (node.corruptFrames > 0) {
        --node.corruptFrames;
        data = CorruptFrame();
    } else {
        data = Encoded(node.mode.fourcc, node.size.width(), node.size.height(), pattern, node.Brightness());
    }
    // A frame larger than the buffer is cut. With short frames set, only half the bytes are
    // reported as used.
    const quint32 bytes = quint32(std::min<qsizetype>(data.size(), qsizetype(b.memory->size())));
    std::memcpy(b.memory->data(), data.constData(), bytes);
    b.bytesused = node.shortFrames ? bytes / 2 : bytes;
    b.sequence = frame;
    // The timestamp is the node clock's milliseconds since STREAMON, or 0 before the clock has
    // started.
    const qint64 ms = node.clock.isValid() ? node.clock.elapsed() : 0;
    b.timestamp.tv_sec = ms / 1000;
    b.timestamp.tv_usec = (ms % 1000) * 1000;
    b.queued = false;
    b.done = true;
    node.done.push_back(index);
    // Wakes a poll waiting for a frame.
    changed_.notify_all();
    return true;
}

int SimulatedCamera::Produce(int node, int count)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Frames are made by hand, with or without the clock. Up to `count` are attempted, and each
    // one that finds no queued buffer still uses up a frame number. A bad node number throws
    // std::out_of_range from at().
    Node &n = *nodes_.at(size_t(node));
    int filled = 0;
    for (int i = 0; i < count; ++i)
        filled += FillNext(n) ? 1 : 0;
    return filled;
}

quint32 SimulatedCamera::Sequence(int node) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The number the next frame will get, counting lost frames too.
    return nodes_.at(size_t(node))->sequence;
}

void SimulatedCamera::Unplug(int node)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The node stays in the list but drops out of nodes() and cannot be opened. Calls on handles
    // already open fail with ENODEV, and a waiting poll wakes to report POLLERR|POLLHUP.
    nodes_.at(size_t(node))->present = false;
    changed_.notify_all();
}

void SimulatedCamera::FailNext(int node, const QString &call, int error)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // The call name is "open", "mmap" or an ioctl's name from RequestName. A second error for the
    // same call replaces the first.
    nodes_.at(size_t(node))->failures[call] = error;
}

void SimulatedCamera::SetShortFrames(int node, bool on)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    nodes_.at(size_t(node))->shortFrames = on;
}

void SimulatedCamera::CorruptNext(int node, int count)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // That many upcoming filled frames carry CorruptFrame's bytes instead of the pattern.
    nodes_.at(size_t(node))->corruptFrames = count;
}

void SimulatedCamera::SetSlowAnswer(int node, int ms)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Delays open on this node by the given milliseconds, without holding the camera's lock.
    nodes_.at(size_t(node))->slowMs = ms;
}

quint32 SimulatedCamera::CurrentFormat(int node) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return nodes_.at(size_t(node))->mode.fourcc;
}

QSize SimulatedCamera::CurrentSize(int node) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return nodes_.at(size_t(node))->size;
}

int SimulatedCamera::ControlValue(int node, quint32 id) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (const SimControl &c : nodes_.at(size_t(node))->controls)
        if (c.id == id)
            return c.value;
    return 0;
}

int SimulatedCamera::OpenHandles(int node) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return nodes_.at(size_t(node))->openHandles;
}

bool SimulatedCamera::BuffersHeld(int node) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // True from a successful REQBUFS until the buffers are freed by REQBUFS with count 0 or by the
    // owner's close.
    return nodes_.at(size_t(node))->owner >= 0;
}

int SimulatedCamera::Ioctl(int fd, unsigned long request, void *arg)
{
    auto it = handles_.find(fd);
    if (it == handles_.end())
        return Fail(EBADF);
    Node &n = *nodes_[size_t(it->second.node)];
    const QString name = QString::fromLatin1(RequestName(request));
    // Queue and dequeue are left out of the log, so the log holds no entry per frame. Their
    // planned failures still fire.
    const bool traffic = request == VIDIOC_QBUF || request == VIDIOC_DQBUF;
    if (!traffic)
        Record(name, n);
    // Checked before the planned failures, so an unplugged node fails with ENODEV and keeps any
    // failure that was planned.
    if (!n.present)
        return Fail(ENODEV);
    if (TakeFailure(n, name))
        return -1;
    const bool camera = n.kind == NodeKind::Camera;
    // True when a handle other than this one holds the buffers.
    const bool others = n.owner >= 0 && n.owner != fd;

    switch (request) {
    case VIDIOC_QUERYCAP: {
        auto *cap = static_cast<v4l2_capability *>(arg);
        std::memset(cap, 0, sizeof *cap);
        CopyName(cap->driver, sizeof cap->driver, QStringLiteral("simcam"));
        CopyName(cap->card, sizeof cap->card, n.card);
        CopyName(cap->bus_info, sizeof cap->bus_info, QStringLiteral("sim:") + n.path);
        cap->version = (1u << 16) | (22u << 8) | 1u;
        quint32 caps = V4L2_CAP_STREAMING | V4L2_CAP_EXT_PIX_FORMAT;
        switch (n.kind) {
        case NodeKind::Camera: caps |= V4L2_CAP_VIDEO_CAPTURE; break;
        case NodeKind::Metadata: caps |= V4L2_CAP_META_CAPTURE; break;
        case NodeKind::Output: caps |= V4L2_CAP_VIDEO_OUTPUT; break;
        }
        cap->device_caps = caps;
        // `capabilities` holds both the capture and metadata bits whatever the node's kind. Only
        // `device_caps`, flagged by V4L2_CAP_DEVICE_CAPS, tells which kind this node is.
        cap->capabilities = caps | V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE | V4L2_CAP_DEVICE_CAPS;
        return 0;
    }
    case VIDIOC_ENUM_FMT: {
        auto *f = static_cast<v4l2_fmtdesc *>(arg);
        // Distinct formats in mode order. With WebcamModes, index 0 is YUYV, 1 is MJPEG, and 2
        // fails with EINVAL.
        std::vector<quint32> formats;
        for (const Mode &m : n.modes)
            if (std::find(formats.begin(), formats.end(), m.fourcc) == formats.end())
                formats.push_back(m.fourcc);
        if (!camera || f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || f->index >= formats.size())
            return Fail(EINVAL);
        const quint32 index = f->index, type = f->type;
        std::memset(f, 0, sizeof *f);
        f->index = index;
        f->type = type;
        f->pixelformat = formats[index];
        f->flags = formats[index] == kMjpeg ? V4L2_FMT_FLAG_COMPRESSED : 0;
        CopyName(f->description, sizeof f->description,
                 formats[index] == kMjpeg ? QStringLiteral("Motion-JPEG") : QStringLiteral("YUYV 4:2:2"));
        return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
        auto *s = static_cast<v4l2_frmsizeenum *>(arg);
        std::vector<QSize> sizes;
        // Only discrete sizes, for the asked format, in mode order.
        for (const Mode &m : n.modes)
            if (m.fourcc == s->pixel_format)
                sizes.push_back(m.size);
        if (!camera || s->index >= sizes.size())
            return Fail(EINVAL);
        s->type = V4L2_FRMSIZE_TYPE_DISCRETE;
        s->discrete.width = quint32(sizes[s->index].width());
        s->discrete.height = quint32(sizes[s->index].height());
        return 0;
    }
    case VIDIOC_ENUM_FRAMEINTERVALS: {
        auto *e = static_cast<v4l2_frmivalenum *>(arg);
        const Mode wanted{e->pixel_format, QSize(int(e->width), int(e->height)), 0};
        const auto m = std::find(n.modes.begin(), n.modes.end(), wanted);
        // Each mode has exactly one interval, 1/fps, so any index but 0 fails.
        if (!camera || e->index != 0 || m == n.modes.end())
            return Fail(EINVAL);
        e->type = V4L2_FRMIVAL_TYPE_DISCRETE;
        e->discrete.numerator = 1;
        e->discrete.denominator = quint32(m->fps);
        return 0;
    }
    case VIDIOC_G_FMT:
    case VIDIOC_S_FMT:
    case VIDIOC_TRY_FMT: {
        auto *f = static_cast<v4l2_format *>(arg);
        if (!camera || f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return Fail(EINVAL);
        Mode mode = n.mode;
        if (request != VIDIOC_G_FMT) {
            // Setting the format is refused while any handle holds buffers, this one included.
            // Trying a format never changes the node.
            if (request == VIDIOC_S_FMT && (others || n.owner == fd))
                return Fail(EBUSY);
            // A format the camera lacks becomes its first; then the nearest size it has in it.
            quint32 fourcc = f->fmt.pix.pixelformat;
            if (std::none_of(n.modes.begin(), n.modes.end(), [&](const Mode &m) { return m.fourcc == fourcc; }))
                fourcc = n.modes.front().fourcc;
            const QSize wanted(int(f->fmt.pix.width), int(f->fmt.pix.height));
            auto distance = [&](const Mode &m) {
                return m.fourcc != fourcc ? std::numeric_limits<qint64>::max()
                                          : std::abs(qint64(m.size.width()) - wanted.width()) +
                                                std::abs(qint64(m.size.height()) - wanted.height());
            };
            // The distance is the difference in width plus the difference in height. Asking MJPEG
            // 1000 x 700 of WebcamModes gives 300 for 1280 x 720 and 1300 for 1920 x 1080, so 1280
            // x 720 is chosen. On a tie, the first mode wins.
            mode = *std::min_element(n.modes.begin(), n.modes.end(),
                                     [&](const Mode &a, const Mode &b) { return distance(a) < distance(b); });
            if (request == VIDIOC_S_FMT) {
                n.mode = mode;
                n.size = mode.size;
            }
        }
        std::memset(&f->fmt.pix, 0, sizeof f->fmt.pix);
        f->fmt.pix.width = quint32(mode.size.width());
        f->fmt.pix.height = quint32(mode.size.height());
        f->fmt.pix.pixelformat = mode.fourcc;
        f->fmt.pix.field = V4L2_FIELD_NONE;
        // A line length is given only for YUYV. The image size is two bytes per pixel for either
        // format.
        f->fmt.pix.bytesperline = mode.fourcc == kYuyv ? quint32(mode.size.width()) * 2 : 0;
        f->fmt.pix.sizeimage = BufferBytes(mode.size);
        f->fmt.pix.colorspace = mode.fourcc == kMjpeg ? V4L2_COLORSPACE_JPEG : V4L2_COLORSPACE_SRGB;
        return 0;
    }
    case VIDIOC_REQBUFS: {
        auto *r = static_cast<v4l2_requestbuffers *>(arg);
        if (!camera || r->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || r->memory != V4L2_MEMORY_MMAP)
            return Fail(EINVAL);
        // Buffers cannot be requested again while another handle owns them, while streaming, or
        // while any buffer is mapped.
        if (others || n.streaming)
            return Fail(EBUSY);
        for (const auto &b : n.buffers)
            if (b.maps > 0)
                return Fail(EBUSY);
        ReleaseBuffers(n);
        // A count of 0 only frees the buffers, leaving no owner.
        if (r->count == 0)
            return 0;
        // The count is clamped and written back. Asking 1 gives 2, and asking 20 gives 8. Each
        // buffer is sized for the current frame size.
        r->count = std::clamp(r->count, 2u, kMaxBuffers);
        for (unsigned i = 0; i < r->count; ++i) {
            Node::Buffer b;
            b.memory = std::make_shared<std::vector<uint8_t>>(n.ImageSize());
            n.buffers.push_back(std::move(b));
        }
        n.owner = fd;
        return 0;
    }
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF:
    case VIDIOC_DQBUF: {
        auto *b = static_cast<v4l2_buffer *>(arg);
        // Only the handle that owns the buffers may query, queue or dequeue them.
        if (b->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || b->memory != V4L2_MEMORY_MMAP || n.owner != fd)
            return Fail(EINVAL);
        if (request == VIDIOC_DQBUF) {
            if (!n.streaming)
                return Fail(EINVAL);
            DeliverDueFrames(n);
            // Dequeue takes the oldest filled buffer. With none ready it fails with EAGAIN,
            // whatever flags the handle was opened with.
            if (n.done.empty())
                return Fail(EAGAIN);
            b->index = n.done.front();
            n.done.pop_front();
        }
        if (b->index >= n.buffers.size())
            return Fail(EINVAL);
        auto &buffer = n.buffers[b->index];
        const quint32 span = (n.ImageSize() + 4095) / 4096 * 4096;
        if (request == VIDIOC_QBUF) {
            // A buffer can be queued only while it belongs to the application: neither already
            // queued nor filled and waiting.
            if (buffer.queued || buffer.done)
                return Fail(EINVAL);
            buffer.queued = true;
            n.queued.push_back(b->index);
        } else if (request == VIDIOC_DQBUF) {
            buffer.done = false;
        }
        b->m.offset = b->index * span;
        b->length = n.ImageSize();
        b->bytesused = buffer.bytesused;
        b->sequence = buffer.sequence;
        b->timestamp = buffer.timestamp;
        b->field = V4L2_FIELD_NONE;
        b->flags = V4L2_BUF_FLAG_MAPPED | V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC;
        if (buffer.queued)
            b->flags |= V4L2_BUF_FLAG_QUEUED;
        if (buffer.done)
            b->flags |= V4L2_BUF_FLAG_DONE;
        return 0;
    }
    case VIDIOC_STREAMON:
    case VIDIOC_STREAMOFF: {
        const auto *type = static_cast<const int *>(arg);
        if (*type != V4L2_BUF_TYPE_VIDEO_CAPTURE || n.owner != fd || n.buffers.empty())
            return Fail(EINVAL);
        if (request == VIDIOC_STREAMON) {
            // A repeated STREAMON leaves the clock running. Only the first one restarts the clock
            // and its frame count.
            if (!n.streaming) {
                n.streaming = true;
                n.clock.start();
                n.clockFrames = 0;
            }
        } else {
            // Every buffer goes back to the application, neither queued nor filled. The frame
            // sequence runs on and is not reset.
            n.streaming = false;
            n.queued.clear();
            n.done.clear();
            for (auto &b : n.buffers)
                b.queued = b.done = false;
        }
        return 0;
    }
    case VIDIOC_QUERYCTRL: {
        auto *q = static_cast<v4l2_queryctrl *>(arg);
        const bool next = q->id & V4L2_CTRL_FLAG_NEXT_CTRL;
        const quint32 id = q->id & ~(V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND);
        const SimControl *found = nullptr;
        // With NEXT_CTRL, the control with the smallest id above the given one is found, so
        // starting from 0 gives the lowest id. Without it, the id must match exactly.
        for (const SimControl &c : n.controls)
            if (next ? (c.id > id && (!found || c.id < found->id)) : c.id == id)
                found = &c;
        // Only camera nodes report their controls.
        if (!found || !camera)
            return Fail(EINVAL);
        std::memset(q, 0, sizeof *q);
        q->id = found->id;
        q->type = found->type;
        CopyName(q->name, sizeof q->name, QString::fromLatin1(found->name));
        q->minimum = found->minimum;
        q->maximum = found->maximum;
        q->step = found->step;
        q->default_value = found->defaultValue;
        return 0;
    }
    case VIDIOC_QUERYMENU: {
        auto *m = static_cast<v4l2_querymenu *>(arg);
        for (const SimControl &c : n.controls) {
            if (c.id != m->id)
                continue;
            if (c.type != V4L2_CTRL_TYPE_MENU || m->index >= c.menu.size())
                return Fail(EINVAL);
            CopyName(m->name, sizeof m->name, QString::fromLatin1(c.menu[m->index]));
            return 0;
        }
        return Fail(EINVAL);
    }
    case VIDIOC_G_CTRL:
    case VIDIOC_S_CTRL: {
        auto *c = static_cast<v4l2_control *>(arg);
        for (SimControl &sc : n.controls) {
            if (sc.id != c->id)
                continue;
            if (request == VIDIOC_G_CTRL)
                c->value = sc.value;
            else
                sc.value = c->value = std::clamp(c->value, sc.minimum, sc.maximum);
            return 0;
        }
        return Fail(EINVAL);
    }
    case VIDIOC_ENUMINPUT: {
        auto *in = static_cast<v4l2_input *>(arg);
        // One input, number 0. Reading the input always gives 0, and setting anything but 0 fails.
        if (!camera || in->index != 0)
            return Fail(EINVAL);
        std::memset(in, 0, sizeof *in);
        CopyName(in->name, sizeof in->name, QStringLiteral("Camera 1"));
        in->type = V4L2_INPUT_TYPE_CAMERA;
        return 0;
    }
    case VIDIOC_G_INPUT:
        *static_cast<int *>(arg) = 0;
        return 0;
    case VIDIOC_S_INPUT:
        return *static_cast<int *>(arg) == 0 ? 0 : Fail(EINVAL);
    default:
        // Unknown requests fail with ENOTTY, as ioctl does for a request the device does not
        // support.
        return Fail(ENOTTY);
    }
}

// Writes BGR pixels into rows `stride` bytes apart. Under the shapes lies a background where blue
// rises from left to right and green from top to bottom. The brightness is added to every channel
// and clamped.
void SimulatedCamera::DrawPattern(uint8_t *rows, int width, int height, int stride, quint32 frame, int brightness)
{
    if (width <= 0 || height <= 0)
        return;
    const int cx = width / 2, cy = height * 9 / 20;
    const int64_t rx = std::max(1, width / 6), ry = std::max(1, height / 4);
    const int strip = std::max(1, width / 20);
    const int cornerW = std::max(1, width / 16), cornerH = std::max(1, height / 16);
    const int bar = std::max(2, width / 40);
    // The bar moves width/60 pixels per frame and wraps. At 1280 wide it moves 21 per frame, so
    // frame 70 puts it at 1470 % 1280 = 190. The 64-bit product keeps large frame numbers from
    // overflowing.
    const int barX = int((int64_t(frame) * std::max(1, width / 60)) % width);
    const int block = std::max(2, width / 64);
    for (int y = 0; y < height; ++y) {
        uint8_t *p = rows + int64_t(y) * stride;
        const int g = 64 + y * 128 / height;
        for (int x = 0; x < width; ++x, p += 3) {
            int b = 64 + x * 128 / width, gr = g, r = 96;
            const int64_t dx = x - cx, dy = y - cy;
            // A point-in-ellipse test with radii width/6 and height/4, done in integers without
            // division.
            if (dx * dx * ry * ry + dy * dy * rx * rx <= rx * rx * ry * ry)
                b = 150, gr = 180, r = 220;
            if (x >= strip && x < 2 * strip)
                b = 0, gr = 0, r = 255;
            else if (x >= 2 * strip && x < 3 * strip)
                b = 0, gr = 255, r = 0;
            else if (x >= 3 * strip && x < 4 * strip)
                b = 255, gr = 0, r = 0;
            if (x >= barX && x < barX + bar)
                b = 0, gr = 255, r = 255;
            const bool left = x < cornerW, right = x >= width - cornerW;
            const bool top = y < cornerH, bottom = y >= height - cornerH;
            // The four corners each get a different colour, which shows whether the picture is
            // flipped or mirrored.
            if (top && left)
                b = 0, gr = 0, r = 255;
            else if (top && right)
                b = 0, gr = 255, r = 0;
            else if (bottom && left)
                b = 255, gr = 0, r = 0;
            else if (bottom && right)
                b = 255, gr = 255, r = 255;
            else if (y < block && x >= cornerW && x < cornerW + 16 * block) {
                // Across the top row, 16 blocks show the low 16 bits of the frame number, bit 0 at
                // the left, white for 1 and black for 0.
                const int bit = (x - cornerW) / block;
                const int v = (frame >> bit) & 1u ? 255 : 0;
                b = gr = r = v;
            }
            p[0] = Clamp(b + brightness);
            p[1] = Clamp(gr + brightness);
            p[2] = Clamp(r + brightness);
        }
    }
}

graphics::Bitmap SimulatedCamera::Pattern(int width, int height, quint32 frame, int brightness)
{
    graphics::Bitmap bitmap(width, height);
    // An empty bitmap is returned as it is.
    if (!bitmap.Empty())
        DrawPattern(bitmap.ScanLine(0), width, height, bitmap.Stride(), frame, brightness);
    return bitmap;
}

QByteArray SimulatedCamera::Encoded(quint32 fourcc, int width, int height, quint32 frame, int brightness)
{
    // Drawing and compressing a large frame takes milliseconds: the recent ones are kept.
    struct Key {
        quint32 fourcc;
        int width, height;
        quint32 frame;
        int brightness;
        bool operator<(const Key &o) const
        {
            return std::tie(fourcc, width, height, frame, brightness) <
                   std::tie(o.fourcc, o.width, o.height, o.frame, o.brightness);
        }
    };
    // One cache shared by every camera, under its own mutex. The key includes the brightness, so a
    // changed control gives a new frame rather than a stale one.
    static std::mutex mutex;
    static std::map<Key, QByteArray> kept;
    static std::deque<Key> order;
    static qsizetype bytes = 0;
    const Key key{fourcc, width, height, frame, brightness};
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto it = kept.find(key);
        if (it != kept.end())
            return it->second;
    }
    // Drawing and encoding happen without the lock held. Two threads may both make the same frame,
    // in which case emplace keeps the first and the bytes are counted only once.
    const graphics::Bitmap picture = Pattern(width, height, frame, brightness);
    const QByteArray data = fourcc == kMjpeg ? graphics::EncodeJpeg(picture, 85) : ToYuyv(picture);
    std::lock_guard<std::mutex> lock(mutex);
    if (kept.emplace(key, data).second) {
        order.push_back(key);
        bytes += data.size();
        // The oldest frames go first. A single frame larger than the byte limit is still kept.
        while (order.size() > kEncodedKept || (bytes > kEncodedBytesKept && order.size() > 1)) {
            bytes -= kept[order.front()].size();
            kept.erase(order.front());
            order.pop_front();
        }
    }
    return data;
}

graphics::Bitmap SimulatedCamera::Converted(quint32 fourcc, int width, int height, quint32 frame, int brightness)
{
    // The encoded bytes for the frame, put through ConvertFrame.
    return ConvertFrame(fourcc, QSize(width, height), Encoded(fourcc, width, height, frame, brightness));
}

QByteArray SimulatedCamera::CorruptFrame()
{
    // A 4096-byte frame made of one repeated byte, with its first two and last two bytes set. It
    // is given in place of the pattern for each frame counted by CorruptNext.
    QByteArray data(4096, char(0x33));
    data[0] = char(0xFF);
    data[1] = char(0xD8);
    data[4094] = char(0xFF);
    data[4095] = char(0xD9);
    return data;
}

SimulatedCamera &ProgramSimulatedCamera()
{
    // Made on first use and never deleted, so its table stays valid for the whole program and its
    // destructor never runs. One MJPEG camera at 1280 x 720 and 30 fps, with AddCamera's default
    // modes, runs on the clock. Its pattern loops every 60 frames, which fit in Encoded's cache of
    // 96 after the first pass.
    static SimulatedCamera *camera = [] {
        auto *c = new SimulatedCamera();
        c->AddCamera(QStringLiteral("/dev/video0"), QStringLiteral("模拟摄像头"), {SimulatedCamera::kMjpeg, QSize(1280, 720), 30});
        c->SetClockFrames(true);
        c->SetLoopFrames(60);
        c->Logging = false;
        return c;
    }();
    return *camera;
}

} // namespace capture
