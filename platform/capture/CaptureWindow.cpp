// The capture window: live picture, status, still frame file and callbacks of one driver.
#include "CaptureWindow.h"

#include "DriverDialogs.h"

#include "base/SystemError.h"
#include "graphics/Bmp.h"

#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace capture {

namespace {

// One-shot flag: FailNextCreation sets it, and the next Create consumes and clears it.
bool g_failCreation = false;
// One-shot flag for FileAllocate, cleared by the first call that sees it.
bool g_failAllocation = false;
// How long a still frame waits for the camera's first frame.
constexpr int kFirstFrameWaitMs = 2000;

} // namespace

void DrawNotice(QPainter &painter, const QRect &area, const QString &text)
{
    // An empty notice draws nothing, so callers may call this on every paint.
    if (text.isEmpty())
        return;
    painter.save();
    painter.setPen(Qt::white);
    // The text is wrapped inside an 8-pixel margin on each side.
    painter.drawText(area.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, text);
    painter.restore();
}

bool GetDriverDescription(int index, QString *name, QString *version)
{
    // Only indices 0 to 9 are accepted, even when more devices are known.
    if (index < 0 || index > 9)
        return false;
    const std::vector<DeviceInfo> devices = KnownDevices();
    if (size_t(index) >= devices.size())
        return false;
    const DeviceInfo &d = devices[size_t(index)];
    if (name)
        *name = d.card;
    if (version)
        *version = QStringLiteral("%1 %2.%3.%4")
                       .arg(d.driver)
                       .arg(d.version >> 16)
                       .arg((d.version >> 8) & 0xFF)
                       .arg(d.version & 0xFF);
    return true;
}

CaptureWindow *CaptureWindow::Create(const QString &name, QWidget *parent, int x, int y, int width, int height)
{
    if (g_failCreation) {
        g_failCreation = false;
        return nullptr;
    }
    // The constructor is private, so Create is the only way to make a window, and it shows the
    // window at once.
    auto *w = new CaptureWindow(parent);
    w->setObjectName(name);
    w->setGeometry(x, y, width, height);
    w->show();
    return w;
}

void CaptureWindow::FailNextCreation()
{
    g_failCreation = true;
}

void CaptureWindow::FailNextAllocation()
{
    g_failAllocation = true;
}

CaptureWindow::CaptureWindow(QWidget *parent) : QWidget(parent), timer_(new QTimer(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // PreviewTick runs on the window's thread, each time the preview rate elapses.
    QObject::connect(timer_, &QTimer::timeout, this, [this] { PreviewTick(); });
}

CaptureWindow::~CaptureWindow()
{
    timer_->stop();
    device_.reset();
}

bool CaptureWindow::SetCallbackOnStatus(StatusCallback fn)
{
    // Each setter logs only whether a callback is set (1) or cleared (0), and always succeeds.
    Messages << QStringLiteral("SET_CALLBACK_STATUS %1").arg(fn ? 1 : 0);
    onStatus_ = fn;
    return true;
}

bool CaptureWindow::SetCallbackOnError(ErrorCallback fn)
{
    Messages << QStringLiteral("SET_CALLBACK_ERROR %1").arg(fn ? 1 : 0);
    onError_ = fn;
    return true;
}

bool CaptureWindow::SetCallbackOnFrame(FrameCallback fn)
{
    Messages << QStringLiteral("SET_CALLBACK_FRAME %1").arg(fn ? 1 : 0);
    onFrame_ = fn;
    return true;
}

bool CaptureWindow::SetCallbackOnVideoStream(FrameCallback fn)
{
    Messages << QStringLiteral("SET_CALLBACK_VIDEOSTREAM %1").arg(fn ? 1 : 0);
    onVideoStream_ = fn;
    return true;
}

bool CaptureWindow::SetCallbackOnWaveStream(WaveCallback fn)
{
    Messages << QStringLiteral("SET_CALLBACK_WAVESTREAM %1").arg(fn ? 1 : 0);
    onWaveStream_ = fn;
    return true;
}

bool CaptureWindow::DriverConnect(int index)
{
    Messages << QStringLiteral("DRIVER_CONNECT %1").arg(index);
    // Connecting while already connected disconnects first, so the old device is released, and
    // DRIVER_DISCONNECT is logged, before the new one opens.
    if (device_)
        DriverDisconnect();
    notice_.clear();
    // The list made when the devices were last listed: the other devices are not asked again.
    const std::vector<DeviceInfo> devices = KnownDevices();
    if (index < 0 || size_t(index) >= devices.size()) {
        // An index outside the known list fails with ENODEV.
        lastError_ = ENODEV;
        return false;
    }
    auto device = std::make_unique<CaptureDevice>();
    // On a failed open the window stays disconnected, since any earlier device has already been
    // released.
    if (!device->Open(devices[size_t(index)].path)) {
        lastError_ = quint32(device->Error());
        return false;
    }
    device_ = std::move(device);
    driverIndex_ = index;
    update();
    return true;
}

bool CaptureWindow::DriverDisconnect()
{
    Messages << QStringLiteral("DRIVER_DISCONNECT");
    // Disconnecting also ends the preview; after a new connect, SetPreview(true) is needed again.
    timer_->stop();
    preview_ = false;
    const bool had = device_ != nullptr;
    // The device is released at once: another handle may open it right after.
    device_.reset();
    driverIndex_ = -1;
    update();
    // Tells whether a device was connected.
    return had;
}

bool CaptureWindow::DriverGetCaps(CapDriverCaps *caps)
{
    Messages << QStringLiteral("DRIVER_GET_CAPS");
    if (!device_ || !caps)
        return false;
    *caps = CapDriverCaps();
    caps->wDeviceIndex = quint32(driverIndex_);
    caps->fHasOverlay = false;
    caps->fHasDlgVideoSource = true;
    caps->fHasDlgVideoFormat = true;
    caps->fCaptureInitialized = true;
    return true;
}

bool CaptureWindow::GetStatus(CapStatus *status)
{
    Messages << QStringLiteral("GET_STATUS");
    if (!status)
        return false;
    *status = CapStatus();
    if (device_) {
        status->uiImageWidth = quint32(device_->Size().width());
        status->uiImageHeight = quint32(device_->Size().height());
        // Live only while the preview is on and the device streams; a lost stream clears preview_.
        status->fLiveWindow = preview_ && device_->Streaming();
        status->dwCurrentVideoFrame = quint32(device_->FramesTaken());
    }
    status->fScale = scale_;
    // dwReturn carries the last errno even when no device is connected.
    status->dwReturn = lastError_;
    return true;
}

bool CaptureWindow::SetPreview(bool on)
{
    Messages << QStringLiteral("SET_PREVIEW %1").arg(on ? 1 : 0);
    // Switching off always succeeds, with or without a device.
    if (!on) {
        timer_->stop();
        preview_ = false;
        if (device_)
            device_->StopStreaming();
        update();
        return true;
    }
    if (!device_)
        return false;
    if (!device_->StartStreaming(CaptureDevice::Delivery::Thread)) {
        lastError_ = quint32(device_->Error());
        // Not a black picture without a word: the window says why.
        notice_ = StreamRefusedText(device_->Error());
        update();
        return false;
    }
    notice_.clear();
    preview_ = true;
    // The timer only takes over frames the capture thread has converted, every rateMs_ (15 ms
    // unless changed).
    timer_->start(rateMs_);
    return true;
}

bool CaptureWindow::SetOverlay(bool on)
{
    Messages << QStringLiteral("SET_OVERLAY %1").arg(on ? 1 : 0);
    // No device has an overlay: only switching it off succeeds.
    return !on;
}

bool CaptureWindow::SetPreviewRate(int ms)
{
    Messages << QStringLiteral("SET_PREVIEWRATE %1").arg(ms);
    // Zero or negative rates are rejected, and the rate stays as it was.
    if (ms <= 0)
        return false;
    rateMs_ = ms;
    // A running timer takes the new interval at once; otherwise the next SetPreview(true) uses it.
    if (timer_->isActive())
        timer_->setInterval(ms);
    return true;
}

bool CaptureWindow::SetScale(bool on)
{
    Messages << QStringLiteral("SET_SCALE %1").arg(on ? 1 : 0);
    scale_ = on;
    update();
    return true;
}

void CaptureWindow::PreviewTick()
{
    if (!device_ || !preview_)
        return;
    switch (device_->FetchNewest()) {
    case CaptureDevice::Fetch::NewFrame: FrameArrived(); break;
    case CaptureDevice::Fetch::Lost: StreamLost(); break;
    case CaptureDevice::Fetch::NoFrame: break;
    }
}

void CaptureWindow::FrameArrived()
{
    update();
    if (!onFrame_ || !device_)
        return;
    const graphics::Bitmap &f = device_->Frame();
    VideoHeader header;
    // The header points into the device's current frame, not a copy; e.g. a stride of 1920 over
    // 480 rows gives a buffer length of 921600.
    header.lpData = f.ScanLine(0);
    header.dwBufferLength = quint32(f.Stride()) * quint32(f.Height());
    header.dwBytesUsed = device_->FrameBytes();
    header.dwTimeCaptured = device_->FrameTimeMs();
    // The depth counts nested calls, so InCallback is true while any callback runs.
    ++callbackDepth_;
    onFrame_(this, &header);
    --callbackDepth_;
}

void CaptureWindow::StreamLost()
{
    timer_->stop();
    preview_ = false;
    // ENODEV stands in as the error when no device is connected.
    const int error = device_ ? device_->Error() : ENODEV;
    lastError_ = quint32(error);
    if (device_)
        device_->DropFrame();
    // The operator sees why the picture ended.
    notice_ = PreviewEndedText(error);
    update();
    if (onError_) {
        ++callbackDepth_;
        // The error callback gets the camera error text with a trailing period.
        onError_(this, error, CameraErrorText(error) + QLatin1Char('.'));
        --callbackDepth_;
    }
}

bool CaptureWindow::TakeFrame()
{
    if (!device_)
        return false;
    if (device_->Streaming()) {
        const CaptureDevice::Fetch got = device_->FetchNewest();
        if (got == CaptureDevice::Fetch::Lost) {
            StreamLost();
            return false;
        }
        // A frame already held counts, even if it is not new since the last fetch.
        if (got == CaptureDevice::Fetch::NewFrame || device_->HasFrame())
            return true;
        // Right after the preview started there may be no frame yet, so this waits up to 2000 ms.
        if (device_->WaitForFrame(kFirstFrameWaitMs))
            return true;
        // A stream that ended during the wait is handled like a lost stream; a plain timeout
        // returns false without a notice.
        if (!device_->Streaming())
            StreamLost();
        return false;
    }
    // Not streaming: stream for the moment, for one fresh frame.
    device_->DropFrame();
    if (!device_->StartStreaming(CaptureDevice::Delivery::Thread)) {
        lastError_ = quint32(device_->Error());
        return false;
    }
    const bool got = device_ && device_->WaitForFrame(kFirstFrameWaitMs);
    // The temporary stream stops whether or not a frame came, leaving the preview off as it was.
    if (device_)
        device_->StopStreaming();
    return got;
}

bool CaptureWindow::GrabFrame()
{
    Messages << QStringLiteral("GRAB_FRAME");
    if (!TakeFrame())
        return false;
    // FrameArrived repaints and fires the frame callback, as a preview tick with a new frame
    // would.
    FrameArrived();
    return true;
}

bool CaptureWindow::FileSaveDib(const QString &path)
{
    Messages << QStringLiteral("FILE_SAVEDIB %1").arg(path);
    if (path.isEmpty() || !TakeFrame())
        return false;
    QByteArray data;
    try {
        // An encoding exception is reported as ENOMEM.
        data = graphics::EncodeBmp(device_->Frame());
    } catch (const std::exception &) {
        lastError_ = ENOMEM;
        return false;
    }
    // Written to a temporary file beside the target, which replaces it only when complete. The
    // file passes one frame to the capture and is rewritten by the next: it is not synced.
    const QString target = QFileInfo(path).absoluteFilePath();
    // The temporary file goes in the target's directory, so the rename stays on one file system;
    // mkstemp rewrites the XXXXXX in place, hence the mutable buffer.
    QByteArray temp = QFile::encodeName(QFileInfo(target).absolutePath() + QStringLiteral("/.Capture-XXXXXX"));
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        lastError_ = quint32(errno);
        return false;
    }
    // mkstemp creates the file as 0600, and the mode is widened to 0644 here.
    bool ok = fchmod(fd, 0644) == 0;
    // Partial writes resume where they stopped, and EINTR retries; a write of 0 bytes ends the
    // loop as a failure.
    for (qsizetype done = 0; ok && done < data.size();) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += n > 0 ? n : 0;
    }
    // The descriptor is closed even after a failed write, and a failed close fails the save as
    // well.
    ok = ::close(fd) == 0 && ok;
    // The target is replaced only after every earlier step succeeded.
    ok = ok && ::rename(temp.constData(), QFile::encodeName(target).constData()) == 0;
    if (!ok) {
        // EIO stands in when errno is 0, as after a zero-byte write; the temporary file is
        // removed.
        lastError_ = quint32(errno ? errno : EIO);
        ::unlink(temp.constData());
    }
    return ok;
}

bool CaptureWindow::FileSetCaptureFile(const QString &path)
{
    Messages << QStringLiteral("FILE_SET_CAPTURE_FILE %1").arg(path);
    if (path.isEmpty())
        return false;
    captureFile_ = path;
    return true;
}

bool CaptureWindow::FileAllocate(quint64 bytes)
{
    Messages << QStringLiteral("FILE_ALLOCATE %1").arg(bytes);
    if (g_failAllocation) {
        g_failAllocation = false;
        return false;
    }
    if (captureFile_.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(captureFile_);
    // The file is created as 0600 if missing and is never truncated, so existing contents stay.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // Zero bytes only creates or opens the file; posix_fallocate returns its error rather than
    // setting errno.
    const int r = bytes > 0 ? posix_fallocate(fd, 0, off_t(bytes)) : 0;
    const bool closed = ::close(fd) == 0;
    return r == 0 && closed;
}

bool CaptureWindow::DlgVideoFormat()
{
    Messages << QStringLiteral("DLG_VIDEOFORMAT");
    if (!device_)
        return false;
    // The window repaints after the dialog is accepted, for the frame size it may have changed.
    if (!RunFormatDialog(window(), *device_))
        return false;
    update();
    return true;
}

bool CaptureWindow::DlgVideoSource()
{
    Messages << QStringLiteral("DLG_VIDEOSOURCE");
    if (!device_)
        return false;
    return RunSourceDialog(window(), *device_);
}

bool CaptureWindow::DlgVideoCompression()
{
    Messages << QStringLiteral("DLG_VIDEOCOMPRESSION");
    return false;
}

void CaptureWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Without a frame, the window shows black with the notice, such as why the stream ended.
    if (!device_ || !device_->HasFrame()) {
        p.fillRect(rect(), Qt::black);
        DrawNotice(p, rect(), notice_);
        return;
    }
    const graphics::Bitmap &frame = device_->Frame();
    if (scale_) {
        // The capture thread has scaled the frame already, unless the window's size just changed.
        device_->SetPreviewSize(size());
        const QImage &ready = device_->Preview();
        p.drawImage(0, 0, ready.size() == size() ? ready : scaler_.Scale(frame, size()));
        return;
    }
    // Unscaled: the frame at its own size from the top left, clipped by the window.
    p.fillRect(rect(), Qt::black);
    // Any part of the window beyond the frame stays black from the fill above.
    p.drawImage(0, 0, frame.View());
}

// The window keeps its mouse input to itself unless a control takes it first.
void CaptureWindow::mousePressEvent(QMouseEvent *event)
{
    // Accepting stops mouse events from reaching the parent widget.
    event->accept();
}

void CaptureWindow::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void CaptureWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void CaptureWindow::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

} // namespace capture
