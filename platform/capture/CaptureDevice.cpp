// The V4L2 device core over the table of device calls.
#include "CaptureDevice.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/mman.h>

namespace capture {

namespace {

constexpr int kMaxSide = 16384;
constexpr unsigned kBufferCount = 4;

QString FixedText(const uint8_t *text, size_t size)
{
    const char *p = reinterpret_cast<const char *>(text);
    return QString::fromUtf8(p, static_cast<qsizetype>(strnlen(p, size))).trimmed();
}

quint32 CaptureCaps(const v4l2_capability &cap)
{
    return (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
}

bool CapturesVideo(quint32 caps)
{
    const quint32 excluded = V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_VIDEO_M2M | V4L2_CAP_VIDEO_M2M_MPLANE |
                             V4L2_CAP_VIDEO_OUTPUT_MPLANE;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING) && !(caps & excluded);
}

// The number after "video" in a node's name, or -1 for any other name.
int NodeNumber(const QString &path)
{
    static const QRegularExpression pattern(QStringLiteral("^video([0-9]{1,9})$"));
    const auto m = pattern.match(QFileInfo(path).fileName());
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

std::vector<DeviceInfo> EnumerateDevices(const DeviceCalls &calls)
{
    std::vector<std::pair<int, QString>> nodes;
    for (const QString &path : calls.nodes()) {
        const int number = NodeNumber(path);
        if (number >= 0)
            nodes.emplace_back(number, path);
    }
    std::sort(nodes.begin(), nodes.end());
    std::vector<DeviceInfo> devices;
    for (const auto &node : nodes) {
        const QByteArray path = node.second.toLocal8Bit();
        const int fd = calls.open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        v4l2_capability cap;
        std::memset(&cap, 0, sizeof cap);
        if (Xioctl(calls, fd, VIDIOC_QUERYCAP, &cap) == 0 && CapturesVideo(CaptureCaps(cap)))
            devices.push_back({node.second, FixedText(cap.card, sizeof cap.card),
                               FixedText(cap.driver, sizeof cap.driver), cap.version});
        calls.close(fd);
    }
    return devices;
}

CaptureDevice::CaptureDevice(const DeviceCalls &calls) : calls_(calls) {}

CaptureDevice::~CaptureDevice()
{
    Close();
}

bool CaptureDevice::Fail(int error)
{
    error_ = error ? error : EIO;
    return false;
}

bool CaptureDevice::Open(const QString &path)
{
    Close();
    const QByteArray p = path.toLocal8Bit();
    const int fd = calls_.open(p.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(errno);
    v4l2_capability cap;
    std::memset(&cap, 0, sizeof cap);
    if (Xioctl(calls_, fd, VIDIOC_QUERYCAP, &cap) != 0 || !CapturesVideo(CaptureCaps(cap))) {
        const int error = errno == 0 || errno == EAGAIN ? ENODEV : errno;
        calls_.close(fd);
        return Fail(error);
    }
    fd_ = fd;
    path_ = path;
    card_ = FixedText(cap.card, sizeof cap.card);
    error_ = 0;
    if (!ReadFormat()) {
        const int error = error_;
        Close();
        return Fail(error);
    }
    return true;
}

bool CaptureDevice::ReadFormat()
{
    v4l2_format fmt;
    std::memset(&fmt, 0, sizeof fmt);
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Xioctl(calls_, fd_, VIDIOC_G_FMT, &fmt) != 0)
        return Fail(errno);
    const quint32 w = fmt.fmt.pix.width, h = fmt.fmt.pix.height;
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide)
        return Fail(EINVAL);
    size_ = QSize(int(w), int(h));
    return true;
}

void CaptureDevice::Close()
{
    if (fd_ < 0)
        return;
    StopStreaming();
    calls_.close(fd_);
    fd_ = -1;
    path_.clear();
    card_.clear();
    size_ = QSize();
}

void CaptureDevice::Unmap()
{
    for (const Buffer &b : buffers_)
        if (b.start)
            calls_.munmap(b.start, b.length);
    buffers_.clear();
}

bool CaptureDevice::StartStreaming()
{
    if (fd_ < 0)
        return Fail(EBADF);
    if (streaming_)
        return true;
    v4l2_format fmt;
    std::memset(&fmt, 0, sizeof fmt);
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = quint32(size_.width());
    fmt.fmt.pix.height = quint32(size_.height());
    fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
    fmt.fmt.pix.field = V4L2_FIELD_ANY;
    if (Xioctl(calls_, fd_, VIDIOC_S_FMT, &fmt) != 0)
        return Fail(errno);
    const quint32 w = fmt.fmt.pix.width, h = fmt.fmt.pix.height;
    // A format the conversion cannot give, or sizes out of reason, are refused.
    if (fmt.fmt.pix.pixelformat != V4L2_PIX_FMT_BGR24 || w == 0 || h == 0 || w > kMaxSide || h > kMaxSide)
        return Fail(EINVAL);
    quint32 stride = fmt.fmt.pix.bytesperline;
    if (stride == 0)
        stride = w * 3;
    if (stride < w * 3 || stride > w * 3 + 4096)
        return Fail(EINVAL);
    size_ = QSize(int(w), int(h));
    stride_ = stride;
    imageBytes_ = stride * (h - 1) + w * 3;

    auto undo = [this](int error) {
        ReleaseBuffers();
        return Fail(error);
    };

    v4l2_requestbuffers req;
    std::memset(&req, 0, sizeof req);
    req.count = kBufferCount;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    if (Xioctl(calls_, fd_, VIDIOC_REQBUFS, &req) != 0)
        return Fail(errno);
    if (req.count < 2 || req.count > 32)
        return undo(ENOMEM);
    for (quint32 i = 0; i < req.count; ++i) {
        v4l2_buffer buf;
        std::memset(&buf, 0, sizeof buf);
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        buf.index = i;
        if (Xioctl(calls_, fd_, VIDIOC_QUERYBUF, &buf) != 0)
            return undo(errno);
        if (buf.length < imageBytes_)
            return undo(EINVAL);
        void *start = calls_.mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buf.m.offset);
        if (start == MAP_FAILED)
            return undo(errno);
        buffers_.push_back({start, buf.length});
    }
    for (quint32 i = 0; i < buffers_.size(); ++i) {
        v4l2_buffer buf;
        std::memset(&buf, 0, sizeof buf);
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        buf.index = i;
        if (Xioctl(calls_, fd_, VIDIOC_QBUF, &buf) != 0)
            return undo(errno);
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Xioctl(calls_, fd_, VIDIOC_STREAMON, &type) != 0)
        return undo(errno);
    streaming_ = true;
    return true;
}

void CaptureDevice::StopStreaming()
{
    if (fd_ < 0 || (!streaming_ && buffers_.empty()))
        return;
    ReleaseBuffers();
    streaming_ = false;
}

void CaptureDevice::ReleaseBuffers()
{
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    Xioctl(calls_, fd_, VIDIOC_STREAMOFF, &type);
    Unmap();
    v4l2_requestbuffers none;
    std::memset(&none, 0, sizeof none);
    none.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    none.memory = V4L2_MEMORY_MMAP;
    Xioctl(calls_, fd_, VIDIOC_REQBUFS, &none);
}

CaptureDevice::Fetch CaptureDevice::FetchNewest()
{
    if (!streaming_)
        return Fetch::NoFrame;
    auto lost = [this](int error) {
        StopStreaming();
        error_ = error ? error : EIO;
        return Fetch::Lost;
    };
    auto requeue = [this](v4l2_buffer &buf) {
        buf.bytesused = 0;
        return Xioctl(calls_, fd_, VIDIOC_QBUF, &buf) == 0;
    };
    v4l2_buffer held;
    bool holding = false;
    // Every ready buffer but the newest goes straight back to the device.
    for (size_t round = 0; round < buffers_.size() * 2 + 2; ++round) {
        v4l2_buffer buf;
        std::memset(&buf, 0, sizeof buf);
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        if (Xioctl(calls_, fd_, VIDIOC_DQBUF, &buf) != 0) {
            if (errno == EAGAIN)
                break;
            return lost(errno);
        }
        if (buf.index >= buffers_.size())
            return lost(EINVAL);
        if (holding && !requeue(held))
            return lost(errno);
        held = buf;
        holding = true;
    }
    if (!holding)
        return Fetch::NoFrame;
    const Buffer &mapped = buffers_[held.index];
    // A frame that is short, flagged bad or larger than its buffer is dropped.
    const bool usable = !(held.flags & V4L2_BUF_FLAG_ERROR) && held.bytesused >= imageBytes_ &&
                        held.bytesused <= mapped.length;
    if (usable) {
        if (frame_.Width() != size_.width() || frame_.Height() != size_.height() ||
            frame_.Format() != graphics::PixelFormat::Bit24)
            frame_ = graphics::Bitmap(size_.width(), size_.height());
        const auto *src = static_cast<const uint8_t *>(mapped.start);
        const size_t rowBytes = size_t(size_.width()) * 3;
        for (int y = 0; y < size_.height(); ++y)
            std::memcpy(frame_.ScanLine(y), src + size_t(y) * stride_, rowBytes);
        frameBytes_ = held.bytesused;
        frameTimeMs_ = quint32(quint64(held.timestamp.tv_sec) * 1000 + quint64(held.timestamp.tv_usec) / 1000);
        ++framesTaken_;
    }
    if (!requeue(held))
        return lost(errno);
    return usable ? Fetch::NewFrame : Fetch::NoFrame;
}

bool CaptureDevice::WaitForFrame(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (streaming_) {
        switch (FetchNewest()) {
        case Fetch::NewFrame: return true;
        case Fetch::Lost: return false;
        case Fetch::NoFrame: break;
        }
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        pollfd pfd{fd_, POLLIN, 0};
        const int r = calls_.poll(&pfd, 1, int(left));
        if (r < 0 && errno != EINTR)
            return Fail(errno);
        if (r == 0)
            return FetchNewest() == Fetch::NewFrame;
        if (pfd.revents & (POLLERR | POLLHUP | POLLNVAL))
            return FetchNewest() == Fetch::NewFrame;
    }
    return false;
}

std::vector<QSize> CaptureDevice::FrameSizes()
{
    std::vector<QSize> sizes;
    if (fd_ < 0)
        return sizes;
    auto add = [&](quint32 w, quint32 h) {
        const QSize s{int(w), int(h)};
        if (w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && std::find(sizes.begin(), sizes.end(), s) == sizes.end())
            sizes.push_back(s);
    };
    for (quint32 i = 0; i < 64; ++i) {
        v4l2_frmsizeenum e;
        std::memset(&e, 0, sizeof e);
        e.index = i;
        e.pixel_format = V4L2_PIX_FMT_BGR24;
        if (Xioctl(calls_, fd_, VIDIOC_ENUM_FRAMESIZES, &e) != 0)
            break;
        if (e.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            add(e.discrete.width, e.discrete.height);
            continue;
        }
        // A range: the usual sizes inside it, and its largest.
        const auto &sw = e.stepwise;
        const quint32 stepW = std::max(1u, sw.step_width), stepH = std::max(1u, sw.step_height);
        const QSize usual[] = {QSize(320, 240), QSize(640, 480), QSize(800, 600), QSize(1024, 768),
                               QSize(1280, 720), QSize(1280, 960), QSize(1600, 1200), QSize(1920, 1080)};
        for (QSize s : usual) {
            const quint32 w = quint32(s.width()), h = quint32(s.height());
            if (w >= sw.min_width && w <= sw.max_width && h >= sw.min_height && h <= sw.max_height &&
                (w - sw.min_width) % stepW == 0 && (h - sw.min_height) % stepH == 0)
                add(w, h);
        }
        add(sw.max_width, sw.max_height);
        break;
    }
    if (sizes.empty() && size_.isValid())
        sizes.push_back(size_);
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) {
        return qint64(a.width()) * a.height() < qint64(b.width()) * b.height();
    });
    return sizes;
}

bool CaptureDevice::SetFrameSize(QSize size)
{
    if (fd_ < 0)
        return Fail(EBADF);
    const bool wasStreaming = streaming_;
    StopStreaming();
    v4l2_format fmt;
    std::memset(&fmt, 0, sizeof fmt);
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = quint32(std::max(0, size.width()));
    fmt.fmt.pix.height = quint32(std::max(0, size.height()));
    fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
    fmt.fmt.pix.field = V4L2_FIELD_ANY;
    bool ok = Xioctl(calls_, fd_, VIDIOC_S_FMT, &fmt) == 0;
    int error = ok ? 0 : errno;
    ok = ReadFormat() && ok;
    if (!ok && !error)
        error = error_;
    // A stream that does not start again is a failure of its own, whatever the size did.
    if (wasStreaming && !StartStreaming())
        return false;
    return ok ? true : Fail(error);
}

std::vector<DeviceControl> CaptureDevice::Controls()
{
    std::vector<DeviceControl> controls;
    if (fd_ < 0)
        return controls;
    quint32 id = 0;
    for (int guard = 0; guard < 256; ++guard) {
        v4l2_queryctrl q;
        std::memset(&q, 0, sizeof q);
        q.id = id | V4L2_CTRL_FLAG_NEXT_CTRL;
        if (Xioctl(calls_, fd_, VIDIOC_QUERYCTRL, &q) != 0 || (q.id & ~V4L2_CTRL_FLAG_NEXT_CTRL) <= id)
            break;
        id = q.id;
        if (q.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_READ_ONLY))
            continue;
        DeviceControl c;
        c.id = q.id;
        c.name = FixedText(q.name, sizeof q.name);
        c.minimum = q.minimum;
        c.maximum = std::max(q.minimum, q.maximum);
        c.step = std::max(1, q.step);
        c.defaultValue = std::clamp(q.default_value, c.minimum, c.maximum);
        if (q.type == V4L2_CTRL_TYPE_INTEGER) {
            c.kind = DeviceControl::Integer;
        } else if (q.type == V4L2_CTRL_TYPE_BOOLEAN) {
            c.kind = DeviceControl::Boolean;
        } else if (q.type == V4L2_CTRL_TYPE_MENU || q.type == V4L2_CTRL_TYPE_INTEGER_MENU) {
            c.kind = DeviceControl::Menu;
            // A device may claim any range: the first 64 indices at most are asked for.
            const qint64 last = std::min<qint64>(c.maximum, qint64(c.minimum) + 63);
            for (qint64 i = c.minimum; i <= last; ++i) {
                v4l2_querymenu m;
                std::memset(&m, 0, sizeof m);
                m.id = q.id;
                m.index = quint32(i);
                if (Xioctl(calls_, fd_, VIDIOC_QUERYMENU, &m) != 0)
                    continue;
                c.menu.emplace_back(int(i), q.type == V4L2_CTRL_TYPE_MENU ? FixedText(m.name, sizeof m.name)
                                                                      : QString::number(m.value));
            }
            if (c.menu.empty())
                continue;
        } else {
            continue;
        }
        v4l2_control value{q.id, 0};
        c.value = Xioctl(calls_, fd_, VIDIOC_G_CTRL, &value) == 0 ? value.value : c.defaultValue;
        controls.push_back(std::move(c));
    }
    return controls;
}

bool CaptureDevice::SetControl(quint32 id, int value)
{
    if (fd_ < 0)
        return Fail(EBADF);
    v4l2_control c{id, value};
    return Xioctl(calls_, fd_, VIDIOC_S_CTRL, &c) == 0 ? true : Fail(errno);
}

} // namespace capture
