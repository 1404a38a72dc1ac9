// The capture control TVideoCap: connect and disconnect, fitting, capture file, dialogs, still
// frame, mouse forwarding and callbacks.
#include "CaptureControl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <unistd.h>

using capture::CaptureWindow;

namespace {

// Rounds with the current floating-point rounding mode, which by default sends halves to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4.
int Round(double v)
{
    return static_cast<int>(std::nearbyint(v));
}

// The control's own window: black where the capture window does not cover it; it takes the
// mouse input that reaches it.
class ControlWidget : public QWidget {
protected:
    // Accepting each mouse event keeps it from going on to the parent widgets of the control.
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent *e) override { e->accept(); }
    void mouseMoveEvent(QMouseEvent *e) override { e->accept(); }
};

// What is drawn on the control's canvas, over the capture window.
class CanvasLayer : public QWidget {
public:
    // The layer lets the mouse through to the widgets below it and paints no background, so only
    // the outline shows over the video.
    explicit CanvasLayer(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
    }
    // Stays false until the first rectangle is drawn; rect_ is in the layer's own coordinates.
    bool has = false;
    QRect rect_;
    vcl::TPen pen;
    vcl::TBrush brush;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Before any rectangle has been drawn the layer paints nothing at all.
        if (!has)
            return;
        QPainter p(this);
        vcl::TCanvas::PaintRectangle(p, rect_, pen, brush);
    }
};

} // namespace

// The control's canvas keeps the last outline drawn on it.
class CaptureCanvas : public vcl::TCanvas {
public:
    explicit CaptureCanvas(CanvasLayer *layer) : layer_(layer) {}
    // The clip area is the whole layer, which Resized keeps at the size of the control.
    QRect ClipRect() const override { return layer_->rect(); }
    // An empty QRect means that nothing has been drawn yet.
    QRect Outline() const { return layer_->has ? layer_->rect_ : QRect(); }

protected:
    // Only the last rectangle is kept: each call replaces the earlier one, with the pen and brush
    // as they are at this call.
    void DrawRectangle(const QRect &rect) override
    {
        layer_->has = true;
        layer_->rect_ = rect;
        layer_->pen = Pen;
        layer_->brush = Brush;
        // Raising keeps the outline above the capture window, which is a later child of the same
        // widget.
        layer_->raise();
        layer_->update();
    }

private:
    CanvasLayer *layer_;
};

class CapWindowProcFilter : public QObject {
public:
    explicit CapWindowProcFilter(TVideoCap *control) : control_(control) {}
    // Every event of the capture window passes through CapWindowProc; a true result keeps it from
    // the capture window.
    bool eventFilter(QObject *, QEvent *event) override { return control_->CapWindowProc(event); }

private:
    TVideoCap *control_;
};

// Resized dereferences canvasLayer_, so the layer and canvas are made before the first SetBounds.
TVideoCap::TVideoCap(vcl::TComponent *owner)
    : TWinControl(owner, new ControlWidget), capAudioFormat_(std::make_unique<TAudioFormat>())
{
    auto *layer = new CanvasLayer(widget_);
    canvasLayer_ = layer;
    canvas_ = std::make_unique<CaptureCanvas>(layer);
    procFilter_ = std::make_unique<CapWindowProcFilter>(this);
    SetBounds(0, 0, 100, 100);
    SetColor(Qt::black);
}

TVideoCap::~TVideoCap()
{
    // Disconnecting first releases the temporary capture file and detaches the callbacks before
    // the caps and status go.
    DestroyCapWindow();
    FreeCapBuffers();
}

vcl::TCanvas &TVideoCap::Canvas()
{
    return *canvas_;
}

QRect TVideoCap::CanvasOutline() const
{
    return canvas_->Outline();
}

void TVideoCap::Resized()
{
    // The layer always follows the control; the capture window is refitted only when scaling,
    // because otherwise it takes the video size, which a resize does not change.
    canvasLayer_->setGeometry(0, 0, Width(), Height());
    if (CapWindow && scaleToWindow_)
        SizeCapWindow();
    TWinControl::Resized();
}

bool TVideoCap::FilterEvent(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // A Click is made from a left press followed by a left release over the control; a release
    // outside the control clears the press without a click.
    if (watched == widget_ && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease)) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (type == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
            leftPressed_ = true;
        } else if (type == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton && leftPressed_) {
            leftPressed_ = false;
            if (widget_->rect().contains(me->position().toPoint()))
                Click();
        }
    }
    // The event always goes on to the base class; this filter never consumes it.
    return TWinControl::FilterEvent(watched, event);
}

bool TVideoCap::CapWindowProc(QEvent *event)
{
    switch (event->type()) {
    // Left double clicks are forwarded like the other mouse events below; the rest of the events
    // stay with the capture window.
    case QEvent::MouseButtonDblClick:
        // Right and middle double clicks stay with the capture window.
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            return false;
        [[fallthrough]];
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        // The position is mapped into widget_ coordinates so that the forwarded event matches the
        // control; with no capture window it is used as it is.
        const QPointF local = CapWindow ? QPointF(CapWindow->mapTo(widget_, me->position().toPoint())) : me->position();
        QMouseEvent copy(me->type(), local, me->scenePosition(), me->globalPosition(), me->button(), me->buttons(),
                         me->modifiers(), me->pointingDevice());
        QCoreApplication::sendEvent(widget_, &copy);
        // The copy goes to widget_ and the original is swallowed, so the capture window never
        // handles these mouse events itself.
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Connect and disconnect.

bool TVideoCap::CreateCapWindow()
{
    // An existing window counts as connected; nothing is checked again.
    if (CapWindow)
        return true;
    // -1 is the only value meaning no driver; the status is refreshed and OnStatus fired before
    // the exception leaves.
    if (driverIndex_ == -1) {
        ENoDriverException e;
        UpdateCapStatus(true);
        throw e;
    }
    CapWindow = CaptureWindow::Create(Name, widget_, 0, 0, Width(), Height());
    if (!CapWindow) {
        ENoCapWindowException e;
        UpdateCapStatus(true);
        throw e;
    }
    canvasLayer_->raise();
    // The user data lets the static callbacks find this control through ControlOf, so it is set
    // before RegisterCallbacks.
    CapWindow->SetUserData(this);
    CapWindow->installEventFilter(procFilter_.get());
    RegisterCallbacks();
    // On a failed connect DestroyCapWindow undoes the filter, the user data and the window before
    // the exception is thrown.
    if (!CapWindow->DriverConnect(driverIndex_ & 0xFFFF)) {
        ENotConnectException e;
        DestroyCapWindow();
        UpdateCapStatus(true);
        throw e;
    }
    SetupCaptureFile(true);
    CapWindow->SetScale(scaleToWindow_);
    // The preview rate is frames per second and the window takes milliseconds between frames: 15
    // gives round(66.67) = 67.
    CapWindow->SetPreviewRate(Round(1000.0 / previewRate_));
    UpdateCapStatus(true);
    // Sizing comes after the status read, since it takes the video size from CapStatus.
    SizeCapWindow();
    return true;
}

// Only the handlers already set are installed; the setters further down keep them in step
// afterwards.
void TVideoCap::RegisterCallbacks()
{
    if (!CapWindow)
        return;
    if (onStatusCallback_)
        CapWindow->SetCallbackOnStatus(&StatusCallbackProc);
    if (onFrameCallback_)
        CapWindow->SetCallbackOnFrame(&FrameCallbackProc);
    if (onError_)
        CapWindow->SetCallbackOnError(&ErrorCallbackProc);
    if (onVideoStream_)
        CapWindow->SetCallbackOnVideoStream(&VideoStreamCallbackProc);
    if (onAudioStream_)
        CapWindow->SetCallbackOnWaveStream(&WaveStreamCallbackProc);
}

void TVideoCap::DestroyCapWindow()
{
    if (!CapWindow)
        return;
    // The capture file is switched back to videoFileName_ and the temporary file removed while the
    // window still exists.
    SetupCaptureFile(false);
    CapWindow->DriverDisconnect();
    CapWindow->removeEventFilter(procFilter_.get());
    CapWindow->SetUserData(nullptr);
    // A window whose callback is running goes once the callback has returned.
    if (CapWindow->InCallback()) {
        CapWindow->hide();
        CapWindow->deleteLater();
    } else {
        delete CapWindow;
    }
    // Cleared on both paths, so later calls see the control as disconnected.
    CapWindow = nullptr;
}

void TVideoCap::SetDriverOpen(bool open)
{
    if (open == DriverOpen())
        return;
    if (open)
        CreateCapWindow();
    else
        DestroyCapWindow();
}

void TVideoCap::FreeCapBuffers()
{
    // Caps and status are read afresh after the next connect.
    DriverCaps.reset();
    CapStatus.reset();
}

// ---------------------------------------------------------------------------------------------
// Fitting.

int TVideoCap::GetVideoWidth() const
{
    // Only the low 16 bits are used; without a status the size is 0.
    return CapStatus ? int(CapStatus->uiImageWidth & 0xFFFF) : 0;
}

int TVideoCap::GetVideoHeight() const
{
    return CapStatus ? int(CapStatus->uiImageHeight & 0xFFFF) : 0;
}

// Without scaling the window takes the video size; proportional scaling fits the video's aspect
// into the control; otherwise it fills the control. Example: control 400x300 (aspect 1.33) and
// video 640x360 (aspect 1.78) gives width 400 and height round(400/1.78) = 225.
void TVideoCap::SizeCapWindow()
{
    if (!CapWindow)
        return;
    // The current size stays when the proportional fit cannot be computed.
    int width = CapWindow->width(), height = CapWindow->height();
    if (!scaleToWindow_) {
        width = GetVideoWidth();
        height = GetVideoHeight();
    } else if (scaleProportional_) {
        const int vw = GetVideoWidth(), vh = GetVideoHeight();
        // Without a size on either side the window keeps its size.
        if (Width() > 0 && Height() > 0 && vw > 0 && vh > 0) {
            const float controlAspect = float(Width()) / float(Height());
            const float videoAspect = float(vw) / float(vh);
            if (controlAspect > videoAspect) {
                height = Height();
                width = Round(double(height) * double(videoAspect));
            } else {
                width = Width();
                height = Round(double(width) / double(videoAspect));
            }
        }
    } else {
        width = Width();
        height = Height();
    }
    // The window is always placed at the top-left corner, so a proportional fit leaves the black
    // of the control on the right or at the bottom.
    CapWindow->setGeometry(0, 0, width, height);
    CapWindow->update();
}

// ---------------------------------------------------------------------------------------------
// Capture file.

void TVideoCap::SetupCaptureFile(bool allocate)
{
    // Nothing is done when no temporary file exists and no buffer is wanted.
    if (TempCaptureFile.isEmpty() && bufferFileSize_ == 0)
        return;
    // Allocating with a buffer size of 0 takes the release path.
    const int size = allocate ? bufferFileSize_ : 0;
    if (TempCaptureFile.isEmpty()) {
        // A new unique file in the temporary folder, made at once so that no other can take it.
        QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/capXXXXXX"));
        // mkstemp replaces the X's and creates the file exclusively; the descriptor is closed at
        // once and only the name is kept.
        const int fd = mkstemp(pattern.data());
        if (fd < 0)
            throw EBufferFileError();
        ::close(fd);
        TempCaptureFile = QFile::decodeName(pattern);
    }
    if (size != 0) {
        if (CapWindow)
            CapWindow->FileSetCaptureFile(TempCaptureFile);
        // Megabytes become bytes in 64 bits: 100 gives 104857600, and the maximum of 65535 MB
        // would not fit in 32 bits. With no window this also throws.
        if (!CapWindow || !CapWindow->FileAllocate(quint64(bufferFileSize_) * 1048576u))
            throw EBufferFileError();
    } else {
        if (CapWindow)
            CapWindow->FileSetCaptureFile(videoFileName_);
        QFile::remove(TempCaptureFile);
        TempCaptureFile.clear();
    }
}

void TVideoCap::SetBufferFileSize(int megabytes)
{
    // The size is kept between 0 and 65535 MB: -5 becomes 0.
    megabytes = std::clamp(megabytes, 0, 0xFFFF);
    if (megabytes == bufferFileSize_)
        return;
    bufferFileSize_ = megabytes;
    // Without a window the new size takes effect at the next CreateCapWindow.
    if (CapWindow)
        SetupCaptureFile(true);
}

// ---------------------------------------------------------------------------------------------
// Caps and status.

bool TVideoCap::GetDriverCaps()
{
    // Caps are cached after the first success until FreeCapBuffers clears them.
    if (DriverCaps)
        return true;
    if (driverIndex_ == -1)
        return false;
    // A disconnected control connects just to read the caps and disconnects afterwards; a failing
    // CreateCapWindow throws instead of returning false.
    const bool made = !CapWindow;
    if (made)
        CreateCapWindow();
    if (!CapWindow)
        return false;
    auto caps = std::make_unique<capture::CapDriverCaps>();
    const bool ok = CapWindow->DriverGetCaps(caps.get());
    if (ok)
        DriverCaps = std::move(caps);
    if (made)
        DestroyCapWindow();
    return ok;
}

bool TVideoCap::HasOverlay()
{
    // This may connect to the driver briefly to read the caps.
    return GetDriverCaps() && DriverCaps->fHasOverlay;
}

bool TVideoCap::UpdateCapStatus(bool fire)
{
    bool ok = false;
    if (CapWindow) {
        if (!CapStatus)
            CapStatus = std::make_unique<capture::CapStatus>();
        ok = CapWindow->GetStatus(CapStatus.get());
    }
    // OnStatus fires even when there is no window or the read failed; CapStatus then keeps its
    // earlier contents.
    if (fire && OnStatus)
        OnStatus(this);
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Driver choice.

void TVideoCap::SetDriverIndex(int index)
{
    // Every index below 0 means no driver.
    if (index < -1)
        index = -1;
    // Choosing the same index keeps the connection; any other index disconnects, and nothing here
    // reconnects.
    if (index == driverIndex_)
        return;
    DestroyCapWindow();
    FreeCapBuffers();
    if (index >= 0) {
        QString name;
        // An index without a description becomes -1 with an empty name.
        if (capture::GetDriverDescription(index, &name, nullptr)) {
            driverName_ = name;
        } else {
            index = -1;
            driverName_.clear();
        }
    } else {
        driverName_.clear();
    }
    driverIndex_ = index;
}

void TVideoCap::SetDriverName(const QString &name)
{
    if (name == driverName_)
        return;
    QString description;
    // Indices 0 to 9 are searched, stopping at the first one without a description; the first
    // match wins, and an unknown name leaves no driver.
    for (int i = 0; i <= 9 && capture::GetDriverDescription(i, &description, nullptr); ++i) {
        if (description == name) {
            SetDriverIndex(i);
            driverName_ = name;
            return;
        }
    }
    SetDriverIndex(-1);
    driverName_.clear();
}

// ---------------------------------------------------------------------------------------------
// Preview and overlay.

bool TVideoCap::VideoPreview()
{
    // Read afresh: the preview also ends by itself when the camera goes away.
    if (!CapWindow || !CapStatus || !CapWindow->GetStatus(CapStatus.get()))
        return false;
    // A window whose status was never read reports no preview.
    return CapStatus->fLiveWindow;
}

void TVideoCap::SetVideoPreview(bool on)
{
    if (on == VideoPreview())
        return;
    // Turning on while disconnected connects first; a failed connect throws.
    if (on && !CapWindow)
        CreateCapWindow();
    if (!CapWindow)
        return;
    CapWindow->SetPreview(on);
    UpdateCapStatus(true);
    Invalidate();
}

bool TVideoCap::VideoOverlay()
{
    if (!CapWindow || !CapStatus || !CapWindow->GetStatus(CapStatus.get()))
        return false;
    return CapStatus->fOverlayWindow;
}

void TVideoCap::SetVideoOverlay(bool on)
{
    if (on == VideoOverlay())
        return;
    // The overlay check comes before any connect; HasOverlay may itself connect briefly.
    if (!HasOverlay())
        throw ENoOverlayException();
    if (on && !CapWindow)
        CreateCapWindow();
    if (on)
        GrabFrame();
    if (!CapWindow)
        return;
    CapWindow->SetOverlay(on);
    UpdateCapStatus(true);
    Invalidate();
}

void TVideoCap::SetPreviewScaleToWindow(bool on)
{
    if (on == scaleToWindow_)
        return;
    scaleToWindow_ = on;
    if (CapWindow) {
        CapWindow->SetScale(on);
        SizeCapWindow();
    }
    Invalidate();
}

void TVideoCap::SetPreviewScaleProportional(bool on)
{
    if (on == scaleProportional_)
        return;
    scaleProportional_ = on;
    if (CapWindow)
        SizeCapWindow();
    Invalidate();
}

void TVideoCap::SetPreviewRate(int rate)
{
    if (rate == previewRate_)
        return;
    // The equality test runs before clamping; 0 becomes 1 and 60 becomes 30, an interval of
    // round(33.33) = 33 ms.
    rate = std::clamp(rate, 1, 30);
    previewRate_ = rate;
    if (CapWindow)
        CapWindow->SetPreviewRate(Round(1000.0 / rate));
}

void TVideoCap::SetMicroSecPerFrame(quint32 value)
{
    // 33333 µs is the lower limit, about 30 frames per second: FrameRate then gives round(30.0003)
    // = 30.
    if (value < 33333)
        value = 33333;
    if (value == microSecPerFrame_)
        return;
    microSecPerFrame_ = value;
}

int TVideoCap::FrameRate() const
{
    return microSecPerFrame_ == 0 ? 0 : Round(1000000.0 / microSecPerFrame_);
}

void TVideoCap::SetFrameRate(int rate)
{
    // A rate of 0 is ignored; 25 gives 40000 µs.
    if (rate != 0)
        microSecPerFrame_ = quint32(Round(1000000.0 / rate));
}

void TVideoCap::SetCapIndexSize(quint32 size)
{
    // 0 stays 0; any other size is held between 1800 and 324000: 500 gives 1800.
    capIndexSize_ = size == 0 ? 0 : std::clamp<quint32>(size, 1800, 324000);
}

// ---------------------------------------------------------------------------------------------
// Dialogs, still frame.

bool TVideoCap::RunDialog(Dialog dialog)
{
    if (driverIndex_ == -1)
        return false;
    const bool wasConnected = CapWindow != nullptr;
    // A disconnected control connects only for the dialog and disconnects again afterwards.
    if (!wasConnected)
        CreateCapWindow();
    bool ok = false;
    switch (dialog) {
    case Dialog::Format: ok = CapWindow->DlgVideoFormat(); break;
    case Dialog::Source: ok = CapWindow->DlgVideoSource(); break;
    case Dialog::Compression: ok = CapWindow->DlgVideoCompression(); break;
    }
    // After an accepted format or source dialog the status is re-read while the window still
    // exists; the refit after a disconnect finds no window, so only the repaint happens.
    const bool refit = ok && dialog != Dialog::Compression;
    if (refit)
        UpdateCapStatus(true);
    if (!wasConnected)
        DestroyCapWindow();
    if (refit) {
        SizeCapWindow();
        Invalidate();
    }
    return ok;
}

bool TVideoCap::DlgVideoFormat()
{
    return RunDialog(Dialog::Format);
}

bool TVideoCap::DlgVideoSource()
{
    return RunDialog(Dialog::Source);
}

bool TVideoCap::DlgVideoCompression()
{
    return RunDialog(Dialog::Compression);
}

bool TVideoCap::GrabFrame()
{
    if (!CapWindow)
        return false;
    // The status is refreshed only after a successful grab.
    const bool ok = CapWindow->GrabFrame();
    if (ok)
        UpdateCapStatus(true);
    return ok;
}

bool TVideoCap::SaveAsDIB()
{
    if (!CapWindow)
        return false;
    // The name goes to the capture window whole: a name cut short would be another file.
    return CapWindow->FileSaveDib(singleImageFile_);
}

// ---------------------------------------------------------------------------------------------
// Events and callbacks.

void TVideoCap::SetOnStatusCallback(TCapStatusCallback fn)
{
    // With a window the static procedure is installed or cleared at once; without one,
    // RegisterCallbacks installs it at the next connect.
    onStatusCallback_ = std::move(fn);
    if (CapWindow)
        CapWindow->SetCallbackOnStatus(onStatusCallback_ ? &StatusCallbackProc : nullptr);
}

void TVideoCap::SetOnFrameCallback(TVideoStream fn)
{
    onFrameCallback_ = std::move(fn);
    if (CapWindow)
        CapWindow->SetCallbackOnFrame(onFrameCallback_ ? &FrameCallbackProc : nullptr);
}

void TVideoCap::SetOnError(TError fn)
{
    onError_ = std::move(fn);
    if (CapWindow)
        CapWindow->SetCallbackOnError(onError_ ? &ErrorCallbackProc : nullptr);
}

void TVideoCap::SetOnVideoStream(TVideoStream fn)
{
    onVideoStream_ = std::move(fn);
    if (CapWindow)
        CapWindow->SetCallbackOnVideoStream(onVideoStream_ ? &VideoStreamCallbackProc : nullptr);
}

void TVideoCap::SetOnAudioStream(TAudioStream fn)
{
    onAudioStream_ = std::move(fn);
    if (CapWindow)
        CapWindow->SetCallbackOnWaveStream(onAudioStream_ ? &WaveStreamCallbackProc : nullptr);
}

TVideoCap *TVideoCap::ControlOf(CaptureWindow *window)
{
    // The user data is set on connect and cleared on disconnect, so a callback arriving later
    // finds no control and does nothing.
    return window ? static_cast<TVideoCap *>(window->UserData()) : nullptr;
}

int TVideoCap::StatusCallbackProc(CaptureWindow *window, int id, const QString &text)
{
    if (TVideoCap *c = ControlOf(window); c && c->onStatusCallback_)
        vcl::Invoke([&] { c->onStatusCallback_(c, id, text); });
    // 1 is returned whether or not a handler ran.
    return 1;
}

int TVideoCap::ErrorCallbackProc(CaptureWindow *window, int id, const QString &text)
{
    if (TVideoCap *c = ControlOf(window); c && c->onError_)
        vcl::Invoke([&] { c->onError_(c, id, text); });
    return 1;
}

int TVideoCap::FrameCallbackProc(CaptureWindow *window, capture::VideoHeader *header)
{
    if (TVideoCap *c = ControlOf(window); c && c->onFrameCallback_)
        vcl::Invoke([&] { c->onFrameCallback_(c, header); });
    return 1;
}

int TVideoCap::VideoStreamCallbackProc(CaptureWindow *window, capture::VideoHeader *header)
{
    if (TVideoCap *c = ControlOf(window); c && c->onVideoStream_)
        vcl::Invoke([&] { c->onVideoStream_(c, header); });
    return 1;
}

int TVideoCap::WaveStreamCallbackProc(CaptureWindow *window, capture::WaveHeader *header)
{
    if (TVideoCap *c = ControlOf(window); c && c->onAudioStream_)
        vcl::Invoke([&] { c->onAudioStream_(c, header); });
    return 1;
}
