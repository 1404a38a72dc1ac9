// The V4L2 device core over the table of device calls.
#include "CaptureDevice.h"
#include "V4l2Queries.h"

#include "base/SystemError.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <libv4l-plugin.h>
#include <libv4lconvert.h>
#include <memory>
#include <sys/mman.h>

namespace capture {

namespace {

// The largest width or height accepted from a device or a caller; anything beyond it is refused as
// EINVAL or yields an empty bitmap.
constexpr int kMaxSide = 16384;
// The number of mapped buffers requested; the driver may grant another count, and StartStreaming
// accepts 2 to 32.
constexpr unsigned kBufferCount = 4;
// How long the capture thread waits for the device at a time (also how soon it sees a stop).
constexpr int kPollMs = 50;

// These formats are checked with WholeJpeg, since their frames have no fixed size.
bool Compressed(quint32 fourcc)
{
    return fourcc == V4L2_PIX_FMT_MJPEG || fourcc == V4L2_PIX_FMT_JPEG;
}

// Bytes a whole frame of an uncompressed format has at least.
quint64 RawFrameBytes(quint32 fourcc, quint32 width, quint32 height, quint32 bytesPerLine)
{
    // The last row counts only its pixels and not its padding. For YUYV at 640x480 with
    // bytesPerLine 1280 this gives 1280*479 + 1280 = 614400 bytes; for NV12 it gives 640*480*3/2 =
    // 460800. The 64-bit product avoids overflow at large sides.
    switch (fourcc) {
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_YVU420:
    case V4L2_PIX_FMT_NV12:
        return quint64(width) * height * 3 / 2;
    case V4L2_PIX_FMT_RGB24:
    case V4L2_PIX_FMT_BGR24:
        return quint64(std::max(bytesPerLine, width * 3)) * (height - 1) + quint64(width) * 3;
    default: // packed 4:2:2
        return quint64(std::max(bytesPerLine, width * 2)) * (height - 1) + quint64(width) * 2;
    }
}

// The bytes of one row of the format's first plane (0 for a compressed format).
quint32 BytesPerLine(quint32 fourcc, quint32 width)
{
    // Planar formats return the width of their luma plane, one byte per pixel.
    switch (fourcc) {
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG: return 0;
    case V4L2_PIX_FMT_RGB24:
    case V4L2_PIX_FMT_BGR24: return width * 3;
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_YVU420:
    case V4L2_PIX_FMT_NV12: return width;
    default: return width * 2;
    }
}

// A JPEG frame is whole when it starts with SOI and ends with EOI (padding zeros aside).
bool WholeJpeg(const uint8_t *data, quint32 bytes)
{
    // Trailing zeros are trimmed, but never below 4 bytes, so a frame of FF D8 … FF D9 00 00 still
    // counts as whole.
    while (bytes > 4 && data[bytes - 1] == 0)
        --bytes;
    return bytes >= 4 && data[0] == 0xFF && data[1] == 0xD8 && data[bytes - 2] == 0xFF && data[bytes - 1] == 0xD9;
}

// libv4lconvert asks the device through these (software processing reads its controls).
int ConvertIoctl(void *priv, int fd, unsigned long request, void *arg)
{
    // priv is the DeviceCalls table passed at creation, so the converter's own ioctls use the same
    // device calls as this class, real or simulated.
    return Xioctl(*static_cast<const DeviceCalls *>(priv), fd, request, arg);
}

libv4l_dev_ops MakeOps(int (*ioctl)(void *, int, unsigned long, void *))
{
    libv4l_dev_ops ops;
    // Every operation except ioctl stays null.
    std::memset(&ops, 0, sizeof ops);
    ops.ioctl = ioctl;
    return ops;
}

const libv4l_dev_ops kConvertOps = MakeOps(&ConvertIoctl);

// A converter without a device: it is told the device captures video, and nothing else.
int DetachedIoctl(void *, int, unsigned long request, void *arg)
{
    // Only QUERYCAP is answered, and every other request fails with EINVAL. The 8 bytes copied are
    // the 7 letters of "convert" and its terminating null.
    if (request == VIDIOC_QUERYCAP) {
        auto *cap = static_cast<v4l2_capability *>(arg);
        std::memset(cap, 0, sizeof *cap);
        std::memcpy(cap->driver, "convert", 8);
        cap->capabilities = cap->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
        return 0;
    }
    errno = EINVAL;
    return -1;
}

const libv4l_dev_ops kDetachedOps = MakeOps(&DetachedIoctl);

// Packed BGR24 without row padding; at 640x480 bytesperline is 1920 and sizeimage is 921600.
v4l2_format DestinationFormat(quint32 width, quint32 height)
{
    v4l2_format f;
    std::memset(&f, 0, sizeof f);
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    f.fmt.pix.width = width;
    f.fmt.pix.height = height;
    f.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
    f.fmt.pix.field = V4L2_FIELD_NONE;
    f.fmt.pix.bytesperline = width * 3;
    f.fmt.pix.sizeimage = width * height * 3;
    return f;
}

// The handles of this program that stream, so that a format change on one device can pause
// the stream of another handle of the same device.
std::mutex g_streamersLock;
// Guarded by g_streamersLock. StartStreaming adds a handle after STREAMON succeeds, and
// ReleaseBuffers removes it.
std::vector<CaptureDevice *> g_streamers;

} // namespace

// The three codes for a missing device all read as a disconnected camera. EPROTO is the code
// CaptureLoop ends with when frames stay broken.
QString CameraErrorText(int error)
{
    switch (error) {
    case ENODEV:
    case ENOENT:
    case ENXIO: return QStringLiteral("摄像头已断开");
    case EBUSY: return QStringLiteral("摄像设备正被其他程序使用");
    case ENOSPC: return QStringLiteral("USB 总线带宽不足,请把摄像头接到其他 USB 接口或选用较小的分辨率");
    case EPROTO: return QStringLiteral("摄像头连续 2 秒没有送来完好的画面");
    case EACCES:
    case EPERM: return QStringLiteral("没有使用摄像设备的权限");
    case ENOMEM: return QStringLiteral("内存不足");
    case EINVAL: return QStringLiteral("摄像设备不支持所需的画面格式");
    case EIO: return QStringLiteral("摄像设备读写出错");
    // Any other code falls back to the general Chinese system text, with its number when unknown.
    default: return QStringLiteral("摄像设备出错:%1").arg(win32::SystemErrorText(error));
    }
}

QString PreviewEndedText(int error)
{
    return QStringLiteral("预览已停止:%1.").arg(CameraErrorText(error));
}

QString StreamRefusedText(int error)
{
    return QStringLiteral("无法打开摄像头:%1.").arg(CameraErrorText(error));
}

// Exactly the formats this file converts to BGR24; Modes lists only these, and StartStreaming
// refuses others.
bool Convertible(quint32 fourcc)
{
    switch (fourcc) {
    case V4L2_PIX_FMT_YUYV:
    case V4L2_PIX_FMT_UYVY:
    case V4L2_PIX_FMT_YVYU:
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
    case V4L2_PIX_FMT_RGB24:
    case V4L2_PIX_FMT_BGR24:
    case V4L2_PIX_FMT_YUV420:
    case V4L2_PIX_FMT_YVU420:
    case V4L2_PIX_FMT_NV12:
        return true;
    default:
        return false;
    }
}

// Converts one frame without a device, through a detached converter that is created and destroyed
// on each call; any invalid input returns an empty bitmap.
graphics::Bitmap ConvertFrame(quint32 fourcc, QSize size, const QByteArray &data)
{
    if (!Convertible(fourcc) || size.isEmpty() || size.width() > kMaxSide || size.height() > kMaxSide)
        return {};
    const quint32 w = quint32(size.width()), h = quint32(size.height());
    v4l2_format src = DestinationFormat(w, h);
    // Starts from the destination format for its type and field, then describes the source frame.
    src.fmt.pix.pixelformat = fourcc;
    src.fmt.pix.bytesperline = BytesPerLine(fourcc, w);
    src.fmt.pix.sizeimage = quint32(data.size());
    // A compressed frame must be a whole JPEG; a raw one must hold at least one full frame.
    if (Compressed(fourcc) ? !WholeJpeg(reinterpret_cast<const uint8_t *>(data.constData()), quint32(data.size()))
                           : quint64(data.size()) < RawFrameBytes(fourcc, w, h, src.fmt.pix.bytesperline))
        return {};
    const v4l2_format dst = DestinationFormat(w, h);
    v4lconvert_data *converter = v4lconvert_create_with_dev_ops(-1, nullptr, &kDetachedOps);
    if (!converter)
        return {};
    std::vector<uint8_t> out(size_t(w) * h * 3);
    // data() detaches the copy, so the converter gets a writable buffer and the caller's bytes are
    // never written through.
    QByteArray copy = data;
    const int r = v4lconvert_convert(converter, &src, &dst, reinterpret_cast<unsigned char *>(copy.data()),
                                     int(copy.size()), out.data(), int(out.size()));
    v4lconvert_destroy(converter);
    if (r < 0)
        return {};
    graphics::Bitmap frame{int(w), int(h)};
    // Rows are copied one at a time through ScanLine, because the bitmap's rows need not be w*3
    // bytes apart.
    for (quint32 y = 0; y < h; ++y)
        std::memcpy(frame.ScanLine(int(y)), out.data() + size_t(y) * w * 3, size_t(w) * 3);
    return frame;
}

CaptureDevice::CaptureDevice(const DeviceCalls &calls) : calls_(calls) {}

CaptureDevice::~CaptureDevice()
{
    Close();
}

// A zero code becomes EIO, so error_ is never 0 after a failure; it always returns false so that
// callers can return it directly.
bool CaptureDevice::Fail(int error)
{
    error_ = error ? error : EIO;
    return false;
}

bool CaptureDevice::Open(const QString &path)
{
    // Closing first lets the same object be reopened on another path.
    Close();
    const QByteArray p = path.toLocal8Bit();
    // O_NONBLOCK makes DQBUF return EAGAIN when no buffer is ready, which TakeFromDevice relies on
    // to stop draining.
    const int fd = calls_.open(p.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(errno);
    v4l2_capability cap;
    std::memset(&cap, 0, sizeof cap);
    if (Xioctl(calls_, fd, VIDIOC_QUERYCAP, &cap) != 0 || !CapturesVideo(CaptureCaps(cap))) {
        // A refusal without a real error, or a device that does not capture video, is reported as
        // ENODEV.
        const int error = errno == 0 || errno == EAGAIN ? ENODEV : errno;
        calls_.close(fd);
        return Fail(error);
    }
    fd_ = fd;
    path_ = path;
    card_ = FixedText(cap.card, sizeof cap.card);
    error_ = 0;
    if (!ReadFormat()) {
        // ReadFormat's code is saved and reported after the handle is closed again.
        const int error = error_;
        Close();
        return Fail(error);
    }
    return true;
}

// Refreshes size_ and fourcc_ from the driver's current format; a side of 0 or over 16384 fails
// with EINVAL.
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
    fourcc_ = fmt.fmt.pix.pixelformat;
    return true;
}

void CaptureDevice::Close()
{
    if (fd_ < 0)
        return;
    // The stream and capture thread stop before the converter and descriptor go, because
    // CaptureLoop uses both.
    StopStreaming();
    if (convert_) {
        v4lconvert_destroy(convert_);
        convert_ = nullptr;
    }
    calls_.close(fd_);
    fd_ = -1;
    path_.clear();
    card_.clear();
    size_ = QSize();
    lostError_ = 0;
}

void CaptureDevice::Unmap()
{
    for (const Buffer &b : buffers_)
        if (b.start)
            calls_.munmap(b.start, b.length);
    buffers_.clear();
}

// Lists up to 64 formats with up to 64 sizes each. fps comes from the frame interval: 1/30 s gives
// 30, a stepwise range uses its shortest interval, and it stays 0 when unknown.
std::vector<CaptureMode> CaptureDevice::Modes()
{
    std::vector<CaptureMode> modes;
    if (fd_ < 0)
        return modes;
    for (quint32 f = 0; f < 64; ++f) {
        v4l2_fmtdesc desc;
        std::memset(&desc, 0, sizeof desc);
        desc.index = f;
        desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (Xioctl(calls_, fd_, VIDIOC_ENUM_FMT, &desc) != 0)
            break;
        // Formats libv4l2 makes up itself are left out: the camera's own are converted here.
        if (!Convertible(desc.pixelformat) || (desc.flags & V4L2_FMT_FLAG_EMULATED))
            continue;
        auto add = [&](quint32 w, quint32 h) {
            if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide)
                return;
            CaptureMode m{desc.pixelformat, QSize(int(w), int(h)), 0};
            v4l2_frmivalenum iv;
            std::memset(&iv, 0, sizeof iv);
            iv.pixel_format = desc.pixelformat;
            iv.width = w;
            iv.height = h;
            if (Xioctl(calls_, fd_, VIDIOC_ENUM_FRAMEINTERVALS, &iv) == 0) {
                const v4l2_fract t = iv.type == V4L2_FRMIVAL_TYPE_DISCRETE ? iv.discrete : iv.stepwise.min;
                if (t.numerator > 0)
                    m.fps = double(t.denominator) / t.numerator;
            }
            modes.push_back(m);
        };
        for (quint32 i = 0; i < 64; ++i) {
            v4l2_frmsizeenum e;
            std::memset(&e, 0, sizeof e);
            e.index = i;
            e.pixel_format = desc.pixelformat;
            if (Xioctl(calls_, fd_, VIDIOC_ENUM_FRAMESIZES, &e) != 0)
                break;
            if (e.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
                add(e.discrete.width, e.discrete.height);
                continue;
            }
            // A range: the usual sizes inside it, and its largest.
            const auto &sw = e.stepwise;
            // A step of 0 becomes 1 so that the modulo below never divides by zero.
            const quint32 stepW = std::max(1u, sw.step_width), stepH = std::max(1u, sw.step_height);
            const QSize usual[] = {QSize(320, 240), QSize(640, 480), QSize(800, 600), QSize(1024, 768),
                                   QSize(1280, 720), QSize(1280, 960), QSize(1600, 1200), QSize(1920, 1080)};
            for (QSize s : usual) {
                const quint32 w = quint32(s.width()), h = quint32(s.height());
                // Example: for widths 160 to 1920 in steps of 16, 640 qualifies because (640 -
                // 160) % 16 == 0.
                if (w >= sw.min_width && w <= sw.max_width && h >= sw.min_height && h <= sw.max_height &&
                    (w - sw.min_width) % stepW == 0 && (h - sw.min_height) % stepH == 0)
                    add(w, h);
            }
            add(sw.max_width, sw.max_height);
            // A stepwise or continuous size is reported only at index 0, so enumeration ends here.
            break;
        }
    }
    return modes;
}

// The distinct sizes of all modes, falling back to the current size, sorted by pixel count;
// 1280x720 (921600) comes before 1280x960 (1228800).
std::vector<QSize> CaptureDevice::FrameSizes()
{
    std::vector<QSize> sizes;
    for (const CaptureMode &m : Modes())
        if (std::find(sizes.begin(), sizes.end(), m.size) == sizes.end())
            sizes.push_back(m.size);
    if (sizes.empty() && size_.isValid())
        sizes.push_back(size_);
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) {
        return qint64(a.width()) * a.height() < qint64(b.width()) * b.height();
    });
    return sizes;
}

// The driver may adjust size or format; source_ keeps what it returned, and StartStreaming checks
// it again.
bool CaptureDevice::SetFormat(quint32 fourcc, QSize size)
{
    v4l2_format fmt;
    std::memset(&fmt, 0, sizeof fmt);
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = quint32(std::max(0, size.width()));
    fmt.fmt.pix.height = quint32(std::max(0, size.height()));
    fmt.fmt.pix.pixelformat = fourcc;
    fmt.fmt.pix.field = V4L2_FIELD_ANY;
    if (Xioctl(calls_, fd_, VIDIOC_S_FMT, &fmt) != 0)
        return Fail(errno);
    source_ = fmt;
    return true;
}

// Order: read the format, pick a convertible fourcc, set it, validate it, create the converter,
// request, map and queue the buffers, STREAMON, register, then start the thread in Thread
// delivery. Calling it while streaming does nothing and returns true.
bool CaptureDevice::StartStreaming(Delivery delivery)
{
    if (fd_ < 0)
        return Fail(EBADF);
    if (streaming_)
        return true;
    if (!ReadFormat())
        return false;
    // The current format when it can be converted, else the one with the highest rate at this size.
    quint32 fourcc = fourcc_;
    if (!Convertible(fourcc)) {
        fourcc = 0;
        double best = -1;
        for (const CaptureMode &m : Modes())
            if ((m.size == size_ && m.fps > best) || (fourcc == 0 && best < 0)) {
                fourcc = m.fourcc;
                best = m.size == size_ ? m.fps : -1;
            }
        if (fourcc == 0)
            return Fail(EINVAL);
    }
    if (!SetFormat(fourcc, size_))
        return false;
    const v4l2_pix_format &pix = source_.fmt.pix;
    const quint32 w = pix.width, h = pix.height;
    // A format that cannot be converted, or sizes out of reason, are refused.
    if (!Convertible(pix.pixelformat) || w == 0 || h == 0 || w > kMaxSide || h > kMaxSide ||
        pix.bytesperline > w * 4 + 4096)
        return Fail(EINVAL);
    size_ = QSize(int(w), int(h));
    fourcc_ = pix.pixelformat;
    // The smallest acceptable frame: 4 bytes for SOI plus EOI, or one full raw frame; QUERYBUF and
    // Convert both check against it.
    imageBytes_ = Compressed(fourcc_) ? 4 : quint32(RawFrameBytes(fourcc_, w, h, pix.bytesperline));
    // The converter is created once per open and kept across restarts; Close destroys it.
    if (!convert_) {
        convert_ = v4lconvert_create_with_dev_ops(fd_, const_cast<DeviceCalls *>(&calls_), &kConvertOps);
        if (!convert_)
            return Fail(errno ? errno : ENOMEM);
    }

    // Used only after REQBUFS succeeds, so a failure unmaps what has been mapped so far and frees
    // the driver's buffers.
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
    // The driver may grant another count; outside 2 to 32 the start fails with ENOMEM.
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
        // Mapped through the calls table so that a simulated camera works too; each buffer is
        // recorded as soon as it is mapped, so undo can unmap it.
        void *start = calls_.mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buf.m.offset);
        if (start == MAP_FAILED)
            return undo(errno);
        buffers_.push_back({start, buf.length});
    }
    // Every buffer is queued, so the device has them all to fill.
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
    delivery_ = delivery;
    lostError_ = 0;
    {
        std::lock_guard<std::mutex> lock(g_streamersLock);
        g_streamers.push_back(this);
    }
    // The handover flags are reset before the thread starts, so no frame or end from a previous
    // stream shows through.
    if (delivery == Delivery::Thread) {
        stop_ = false;
        ended_ = false;
        pendingNew_ = false;
        thread_ = std::thread([this] { CaptureLoop(); });
    }
    return true;
}

// The loop sees stop_ within about one kPollMs wait or sleep. Clearing pendingNew_ after the join
// keeps a frame from the old stream from being fetched later.
void CaptureDevice::StopThread()
{
    if (!thread_.joinable())
        return;
    stop_ = true;
    thread_.join();
    std::lock_guard<std::mutex> lock(handover_);
    pendingNew_ = false;
}

void CaptureDevice::StopStreaming()
{
    StopThread();
    // Nothing is left to do when the handle is closed, or when it neither streams nor holds
    // buffers.
    if (fd_ < 0 || (!streaming_ && buffers_.empty()))
        return;
    ReleaseBuffers();
    streaming_ = false;
}

// Unregisters first so that SetFrameSize on another handle no longer finds this one. STREAMOFF
// comes before the unmapping, and REQBUFS with count 0 frees the driver's buffers; errors are
// ignored.
void CaptureDevice::ReleaseBuffers()
{
    {
        std::lock_guard<std::mutex> lock(g_streamersLock);
        g_streamers.erase(std::remove(g_streamers.begin(), g_streamers.end(), this), g_streamers.end());
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    Xioctl(calls_, fd_, VIDIOC_STREAMOFF, &type);
    Unmap();
    v4l2_requestbuffers none;
    std::memset(&none, 0, sizeof none);
    none.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    none.memory = V4L2_MEMORY_MMAP;
    Xioctl(calls_, fd_, VIDIOC_REQBUFS, &none);
}

// Reallocates into only when its size or format differs, so one bitmap is reused frame after
// frame. Conversion writes straight into it when its stride is w*3; otherwise it goes through
// scratch_ with row copies.
bool CaptureDevice::Convert(const uint8_t *data, quint32 bytes, graphics::Bitmap &into)
{
    if (Compressed(fourcc_) ? !WholeJpeg(data, bytes) : bytes < imageBytes_)
        return false;
    const int w = size_.width(), h = size_.height();
    if (into.Width() != w || into.Height() != h || into.Format() != graphics::PixelFormat::Bit24)
        into = graphics::Bitmap(w, h);
    const v4l2_format dst = DestinationFormat(quint32(w), quint32(h));
    const size_t rowBytes = size_t(w) * 3;
    const bool direct = size_t(into.Stride()) == rowBytes;
    if (!direct)
        scratch_.resize(rowBytes * size_t(h));
    uint8_t *out = direct ? into.ScanLine(0) : scratch_.data();
    v4l2_format src = source_;
    src.fmt.pix.sizeimage = bytes;
    const int r = v4lconvert_convert(convert_, &src, &dst, const_cast<unsigned char *>(data), int(bytes), out,
                                     int(rowBytes * size_t(h)));
    if (r < 0)
        return false;
    if (!direct)
        for (int y = 0; y < h; ++y)
            std::memcpy(into.ScanLine(y), scratch_.data() + size_t(y) * rowBytes, rowBytes);
    return true;
}

// Drains every ready buffer and requeues all but the newest, within buffers*2+2 rounds (10 with 4
// buffers). The result is Frame, Bad (unusable frame or passing EIO), Nothing (none ready) or Lost
// (the stream must end, with error set).
CaptureDevice::Take CaptureDevice::TakeFromDevice(graphics::Bitmap &into, int &error, quint32 &bytes, quint32 &timeMs)
{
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
            // With a non-blocking descriptor, EAGAIN means no buffer is ready.
            if (errno == EAGAIN)
                break;
            error = errno;
            // A passing fault (signal loss): a bad frame, unless it lasts.
            if (error == EIO && !holding)
                return Take::Bad;
            if (error == EIO)
                break;
            return Take::Lost;
        }
        // An index beyond the mapped buffers would read outside buffers_, so the stream is treated
        // as lost.
        if (buf.index >= buffers_.size()) {
            error = EINVAL;
            return Take::Lost;
        }
        // The older held buffer goes back to the device before the newer one replaces it.
        if (holding && !requeue(held)) {
            error = errno;
            return Take::Lost;
        }
        held = buf;
        holding = true;
    }
    if (!holding)
        return Take::Nothing;
    const Buffer &mapped = buffers_[held.index];
    // A frame flagged bad, larger than its buffer, short or corrupt is skipped.
    const bool usable = !(held.flags & V4L2_BUF_FLAG_ERROR) && held.bytesused <= mapped.length &&
                        Convert(static_cast<const uint8_t *>(mapped.start), held.bytesused, into);
    if (usable) {
        bytes = held.bytesused;
        // Only a usable frame updates bytes and the time; the millisecond timestamp is cut to 32
        // bits.
        timeMs = quint32(quint64(held.timestamp.tv_sec) * 1000 + quint64(held.timestamp.tv_usec) / 1000);
    }
    // Every taken buffer is requeued, usable or not; a failure to requeue ends the stream.
    if (!requeue(held)) {
        error = errno;
        return Take::Lost;
    }
    return usable ? Take::Frame : Take::Bad;
}

// Runs on the capture thread. It polls up to kPollMs, takes the newest frame into back_, scales
// the preview outside the lock, then swaps both into pending_ under handover_, where FetchNewest
// swaps them into frame_. An end is reported only through ended_ and endError_.
void CaptureDevice::CaptureLoop()
{
    using Clock = std::chrono::steady_clock;
    bool broken = false;
    Clock::time_point brokenSince;
    // A zero code is reported as EIO.
    auto end = [this](int error) {
        std::lock_guard<std::mutex> lock(handover_);
        ended_ = true;
        endError_ = error ? error : EIO;
    };
    while (!stop_) {
        pollfd pfd{fd_, POLLIN, 0};
        const int r = calls_.poll(&pfd, 1, kPollMs);
        if (r < 0 && errno != EINTR) {
            end(errno);
            return;
        }
        Take took = Take::Nothing;
        int error = 0;
        quint32 bytes = 0, timeMs = 0;
        // Only a ready descriptor is drained; a timeout leaves took as Nothing.
        if (r > 0)
            took = TakeFromDevice(back_, error, bytes, timeMs);
        if (took == Take::Lost) {
            end(error);
            return;
        }
        if (took == Take::Frame) {
            broken = false;
            QSize previewSize;
            {
                std::lock_guard<std::mutex> lock(handover_);
                previewSize = previewSize_;
            }
            // previewSize_ is read under the lock because SetPreviewSize changes it from another
            // thread; scaling happens outside the lock so that FetchNewest is not held up.
            QImage preview = previewSize.isEmpty() ? QImage() : threadScaler_.Scale(back_, previewSize);
            ++framesTaken_;
            std::lock_guard<std::mutex> lock(handover_);
            // A pending frame that was never fetched returns to back_ and is overwritten, so the
            // owner always gets the newest frame.
            std::swap(back_, pending_);
            std::swap(preview, pendingPreview_);
            pendingNew_ = true;
            pendingBytes_ = bytes;
            pendingTimeMs_ = timeMs;
            continue;
        }
        // A bad frame or an error flag from poll starts the broken timer, and a good frame clears
        // it.
        if (took == Take::Bad || (r > 0 && (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)))) {
            if (!broken) {
                broken = true;
                brokenSince = Clock::now();
            }
            // An error the device keeps reporting without a frame: not a busy loop.
            if (took != Take::Bad || error != 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(took == Take::Bad ? 10 : kPollMs));
        }
        // A stream that stays broken for kBrokenStreamMs ends with EPROTO.
        if (broken && Clock::now() - brokenSince >= std::chrono::milliseconds(kBrokenStreamMs)) {
            end(EPROTO);
            return;
        }
    }
}

// Reports in order: a failed Resume, a pending frame (handed over even after the thread has ended,
// so the last frame is kept), then the thread's end. Lost always stops streaming and sets error_.
CaptureDevice::Fetch CaptureDevice::FetchNewest()
{
    auto lost = [this](int error) {
        StopStreaming();
        error_ = error ? error : EIO;
        return Fetch::Lost;
    };
    if (lostError_) {
        const int error = lostError_;
        lostError_ = 0;
        return lost(error);
    }
    if (!streaming_)
        return Fetch::NoFrame;
    if (delivery_ == Delivery::Thread) {
        std::unique_lock<std::mutex> lock(handover_);
        if (pendingNew_) {
            std::swap(pending_, frame_);
            std::swap(pendingPreview_, preview_);
            pendingNew_ = false;
            frameBytes_ = pendingBytes_;
            frameTimeMs_ = pendingTimeMs_;
            return Fetch::NewFrame;
        }
        if (ended_) {
            const int error = endError_;
            // The lock is released first, because StopStreaming joins the thread and then locks
            // handover_, and std::mutex is not recursive.
            lock.unlock();
            return lost(error);
        }
        return Fetch::NoFrame;
    }
    // Direct delivery takes the frame on the caller's thread.
    int error = 0;
    quint32 bytes = 0, timeMs = 0;
    switch (TakeFromDevice(back_, error, bytes, timeMs)) {
    case Take::Frame:
        std::swap(back_, frame_);
        frameBytes_ = bytes;
        frameTimeMs_ = timeMs;
        ++framesTaken_;
        return Fetch::NewFrame;
    case Take::Lost: return lost(error);
    case Take::Bad:
    case Take::Nothing: break;
    }
    return Fetch::NoFrame;
}

// Thread delivery repeats FetchNewest with short event-processing slices until the deadline.
// Direct delivery polls the descriptor for the remaining time and makes one last fetch on a
// timeout or an error flag.
bool CaptureDevice::WaitForFrame(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    if (delivery_ == Delivery::Thread) {
        const bool had = HasFrame();
        while (streaming_) {
            const Fetch got = FetchNewest();
            if (got == Fetch::NewFrame)
                return true;
            if (got == Fetch::Lost || deadline.hasExpired())
                return false;
            KeepInterfaceGoing(5);
            // Someone else (a preview tick meanwhile) took it.
            if (!had && HasFrame())
                return true;
        }
        return false;
    }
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

// Read by the capture thread, hence the lock; an empty size turns preview scaling off.
void CaptureDevice::SetPreviewSize(QSize size)
{
    std::lock_guard<std::mutex> lock(handover_);
    previewSize_ = size;
}

void CaptureDevice::Pause()
{
    // Records whether a stream was running, so that Resume restarts only what Pause stopped.
    paused_ = streaming_;
    if (paused_)
        StopStreaming();
}

void CaptureDevice::Resume()
{
    if (!paused_)
        return;
    paused_ = false;
    // A stream that does not start again ends as a lost one, at the owner's next fetch.
    if (!StartStreaming(delivery_))
        lostError_ = error_;
}

// Stops any stream, picks the format with the highest rate at that size, sets it, rereads the
// format and restarts a stream that was running. Example: MJPG at 30 and YUYV at 30 pick YUYV;
// MJPG at 30 and YUYV at 10 pick MJPG; with no mode at that size the current fourcc is kept.
bool CaptureDevice::SetFrameSize(QSize size)
{
    if (fd_ < 0)
        return Fail(EBADF);
    const bool wasStreaming = streaming_;
    const Delivery delivery = delivery_;
    StopStreaming();
    // The format with the highest rate at that size; uncompressed on a tie.
    quint32 fourcc = fourcc_;
    double best = -1;
    for (const CaptureMode &m : Modes()) {
        if (m.size != size)
            continue;
        if (m.fps > best || (m.fps == best && Compressed(fourcc) && !Compressed(m.fourcc))) {
            fourcc = m.fourcc;
            best = m.fps;
        }
    }
    bool ok = SetFormat(fourcc, size);
    int error = ok ? 0 : error_;
    // EBUSY while this handle is not streaming may come from another handle of this program on the
    // same path. The last such handle registered is paused for one retry and then resumed.
    if (!ok && error == EBUSY && !wasStreaming) {
        // Busy because of another handle of this program: its stream stops for the change.
        CaptureDevice *other = nullptr;
        {
            std::lock_guard<std::mutex> lock(g_streamersLock);
            for (CaptureDevice *d : g_streamers)
                if (d != this && d->path_ == path_)
                    other = d;
        }
        if (other) {
            other->Pause();
            ok = SetFormat(fourcc, size);
            error = ok ? 0 : error_;
            other->Resume();
        }
    }
    // size_ and fourcc_ are refreshed whatever SetFormat did; the error kept is the first failure.
    ok = ReadFormat() && ok;
    if (!ok && !error)
        error = error_;
    // A stream that does not start again is a failure of its own, whatever the size did.
    if (wasStreaming && !StartStreaming(delivery))
        return false;
    return ok ? true : Fail(error);
}

// Walks controls with NEXT_CTRL for at most 256 steps and stops when the id does not increase. It
// keeps only enabled, writable integer, boolean and menu controls that have at least one menu
// entry.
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
        // The range is made consistent: maximum at least minimum, step at least 1, and default
        // clamped into the range.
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
        // When the current value cannot be read, the default stands in for it.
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
    // A refused value records its error, so the caller can show CameraErrorText(error_).
    return Xioctl(calls_, fd_, VIDIOC_S_CTRL, &c) == 0 ? true : Fail(errno);
}

} // namespace capture
