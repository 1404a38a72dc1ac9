// The capture graph: enumerator, graph, source filter, grabber, video window, overlay bitmap.
#include "CaptureGraph.h"

#include "CaptureWindow.h"

#include "base/Exception.h"
#include "base/SystemError.h"

#include <QPainter>
#include <QTimer>

#include <cstring>

namespace capture {

namespace {
// The graph hands frames on at the camera's usual rate.
constexpr int kGraphTickMs = 33;
} // namespace

// ---------------------------------------------------------------------------------------------
TSysDevEnum::TSysDevEnum()
{
    devices_ = EnumerateDevices(Devices(), &skipped_);
}

QString TSysDevEnum::FriendlyName(int index) const
{
    return index >= 0 && index < CountFilters() ? devices_[size_t(index)].card : QString();
}

std::optional<QString> TSysDevEnum::GetMoniker(int index) const
{
    if (index < 0 || index >= CountFilters())
        return std::nullopt;
    return devices_[size_t(index)].path;
}

// ---------------------------------------------------------------------------------------------
TFilter::TFilter(TFilterGraph *graph) : graph_(graph)
{
    // The filter registers itself as the graph's only source, so a later TFilter made on the same
    // graph replaces it, and RenderStream accepts only the filter registered here.
    graph_->source_ = this;
}

BaseFilter *TFilter::AsBaseFilter()
{
    // Checked on each call, so the filter can be used only after SetActive(true) has opened a
    // device; a graph activated without a moniker is active but has no device, and still throws
    // here.
    if (!graph_->active_ || !graph_->device_)
        throw vcl::Exception(QStringLiteral("没有可用的视频设备."));
    return this;
}

// ---------------------------------------------------------------------------------------------
TSampleGrabber::TSampleGrabber(TFilterGraph *graph) : graph_(graph) {}

bool TSampleGrabber::GetBitmap(graphics::Bitmap &bitmap) const
{
    CaptureDevice *device = graph_->Device();
    // playing_ gates the copy. After Stop, which drops the device's frame, false is returned
    // rather than an old frame.
    if (!graph_->playing_ || !device || !device->HasFrame())
        return false;
    const graphics::Bitmap &frame = device->Frame();
    // Each 3-byte source pixel becomes 4 bytes with alpha 255, with the channel order kept; e.g. a
    // 640-pixel row of 1920 bytes becomes 2560 bytes.
    graphics::Bitmap copy(frame.Width(), frame.Height(), graphics::PixelFormat::Bit32);
    for (int y = 0; y < frame.Height(); ++y) {
        const uint8_t *s = frame.ScanLine(y);
        uint8_t *d = copy.ScanLine(y);
        for (int x = 0; x < frame.Width(); ++x, s += 3, d += 4) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 255;
        }
    }
    // The caller's bitmap is replaced only once the whole copy is built; on false it is left
    // untouched.
    bitmap = std::move(copy);
    return true;
}

bool TSampleGrabber::WaitForFrame(int timeoutMs)
{
    CaptureDevice *device = graph_->Device();
    if (!graph_->playing_ || !device)
        return false;
    // When a frame is already held, this returns at once, without waiting or invalidating.
    if (device->HasFrame())
        return true;
    device->WaitForFrame(timeoutMs);
    // The graph may have stopped meanwhile (the camera went away).
    device = graph_->Device();
    if (graph_->playing_ && device && device->HasFrame()) {
        // Invalidating here lets the window paint the first frame at once instead of at the next
        // Tick.
        if (graph_->window_)
            graph_->window_->Invalidate();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
class VideoWindowWidget : public QWidget {
public:
    explicit VideoWindowWidget(TVideoWindow *w) : window_(w)
    {
        // Paint fills the whole rectangle in both of its branches, so Qt need not clear the
        // background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    TVideoWindow *window_;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (window_)
            window_->Paint(p);
    }
};

// The widget is built with a pointer back to this window, and its paintEvent forwards to Paint.
TVideoWindow::TVideoWindow(vcl::TComponent *owner) : TWinControl(owner, new VideoWindowWidget(this))
{
    // Black is also the fill Paint falls back on when Color() is invalid.
    SetColor(Qt::black);
}

void TVideoWindow::SetOverlay(const QImage &picture, const QRectF &destination, double alpha)
{
    overlay_ = picture;
    overlayDestination_ = destination;
    overlayAlpha_ = alpha;
    Invalidate();
}

void TVideoWindow::SetNotice(const QString &text)
{
    // Equal text skips the repaint, so Play and ClearGraph can clear the notice on every call at
    // no cost.
    if (notice_ == text)
        return;
    notice_ = text;
    Invalidate();
}

void TVideoWindow::Paint(QPainter &painter)
{
    const QRect area = widget_->rect();
    CaptureDevice *device = graph_ ? graph_->Device() : nullptr;
    // The picture shows only in the window RenderStream connected. Another window pointing at the
    // same graph paints the fill and notice instead.
    const bool showing = graph_ && graph_->playing_ && graph_->window_ == this && device && device->HasFrame();
    if (device)
        device->SetPreviewSize(area.size());
    if (showing) {
        // The capture thread has scaled the frame already, unless the window's size just changed.
        const QImage &ready = device->Preview();
        // When the sizes differ, as on the first paint after a resize, the frame is scaled here by
        // scaler_ on the painting thread.
        painter.drawImage(0, 0, ready.size() == area.size() ? ready : scaler_.Scale(device->Frame(), area.size()));
    } else {
        painter.fillRect(area, Color().isValid() ? Color() : QColor(Qt::black));
        DrawNotice(painter, area, notice_);
    }
    // The overlay is drawn only over live video. Over the fill it is hidden, though it stays in
    // overlay_.
    if (!overlay_.isNull() && showing) {
        const QRectF d = overlayDestination_;
        // The destination is in fractions of the window; e.g. (0.5, 0.5, 0.25, 0.25) on an 800x600
        // window gives a 200x150 rectangle at (400, 300).
        const QRectF target(d.left() * area.width(), d.top() * area.height(), d.width() * area.width(),
                            d.height() * area.height());
        painter.setOpacity(overlayAlpha_);
        painter.drawImage(target, overlay_);
        painter.setOpacity(1.0);
    }
}

// ---------------------------------------------------------------------------------------------
int CaptureGraphBuilder::RenderStream(PinCategory category, BaseFilter *source, BaseFilter *intermediate,
                                      BaseFilter *sink)
{
    TFilterGraph *g = graph_;
    // -1 when the graph is not active, has no device, or the source is not the registered source
    // filter.
    if (!g->active_ || !g->device_ || source != g->source_)
        return -1;
    // A camera has no still pin: the still is the newest preview frame.
    if (category == PinCategory::Still)
        return -2;
    // -3 when the intermediate filter is not a sample grabber or the sink is not a video window.
    if (!dynamic_cast<TSampleGrabber *>(intermediate))
        return -3;
    auto *window = dynamic_cast<TVideoWindow *>(sink);
    if (!window)
        return -3;
    // The link is recorded both ways: the graph invalidates the window, and the window reads
    // frames through the graph.
    g->window_ = window;
    window->SetFilterGraph(g);
    // Play requires this flag, so a graph without a successful RenderStream never plays.
    g->previewRendered_ = true;
    return 0;
}

// ---------------------------------------------------------------------------------------------
TFilterGraph::TFilterGraph() : builder_(this), timer_(new QTimer())
{
    // The timer is its own context object, so the connection ends when the destructor deletes it;
    // it has no parent, hence the explicit delete.
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] { Tick(); });
}

TFilterGraph::~TFilterGraph()
{
    // ClearGraph must run before the timer is deleted, since its Stop uses timer_.
    ClearGraph();
    delete timer_;
}

void TFilterGraph::ClearGraph()
{
    Stop();
    if (window_)
        window_->SetNotice(QString());
    // Releasing the device also clears previewRendered_, so RenderStream must succeed again before
    // Play will start.
    device_.reset();
    previewRendered_ = false;
    if (window_)
        window_->Invalidate();
}

void TFilterGraph::SetActive(bool active)
{
    if (!active) {
        // Deactivation always clears, even when the graph was already inactive.
        ClearGraph();
        active_ = false;
        return;
    }
    // An active graph keeps its device; to switch cameras, deactivate first.
    if (active_)
        return;
    // Without a source or a moniker the graph becomes active with no device: CaptureGraph works,
    // but RenderStream returns -1 and Play returns false.
    if (source_ && source_->moniker_) {
        auto device = std::make_unique<CaptureDevice>();
        // On failure active_ and device_ keep their earlier values, and the exception carries the
        // system error text.
        if (!device->Open(*source_->moniker_))
            throw vcl::Exception(QStringLiteral("无法打开视频设备 %1: %2")
                                     .arg(*source_->moniker_, win32::SystemErrorText(device->Error())));
        device_ = std::move(device);
    }
    active_ = true;
}

CaptureGraphBuilder &TFilterGraph::CaptureGraph()
{
    if (!active_)
        throw vcl::Exception(QStringLiteral("采集图没有建立."));
    return builder_;
}

bool TFilterGraph::Play()
{
    if (playing_)
        return true;
    if (!active_ || !device_ || !previewRendered_)
        return false;
    // Drops any frame left from an earlier run, so GetBitmap and WaitForFrame see only frames of
    // this run.
    device_->DropFrame();
    if (!device_->StartStreaming(CaptureDevice::Delivery::Thread)) {
        lastError_ = device_->Error();
        if (window_)
            window_->SetNotice(StreamRefusedText(lastError_));
        return false;
    }
    lastError_ = 0;
    if (window_)
        window_->SetNotice(QString());
    playing_ = true;
    // Tick fetches the newest frame every 33 ms, about 30 times a second.
    timer_->start(kGraphTickMs);
    return true;
}

void TFilterGraph::Stop()
{
    // The timer stops first, so no Tick runs against a stopping device.
    timer_->stop();
    playing_ = false;
    if (device_) {
        device_->StopStreaming();
        // With the frame dropped, HasFrame is false, and both GetBitmap and Paint stop showing it.
        device_->DropFrame();
    }
    if (window_)
        window_->Invalidate();
}

bool TFilterGraph::Playing() const
{
    return playing_;
}

void TFilterGraph::Tick()
{
    if (!playing_ || !device_)
        return;
    switch (device_->FetchNewest()) {
    case CaptureDevice::Fetch::NewFrame:
        if (window_)
            window_->Invalidate();
        break;
    case CaptureDevice::Fetch::Lost:
        // A vanished camera ends the stream; its last frame is not handed out as a new one, and
        // the window says why the picture ended.
        lastError_ = device_->Error();
        // The error is read before Stop, and the notice is set after it, so the notice remains
        // shown once the picture has ended.
        Stop();
        if (window_)
            window_->SetNotice(PreviewEndedText(lastError_));
        break;
    case CaptureDevice::Fetch::NoFrame:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
void TVMRBitmap::LoadEmptyBitmap(int width, int height, vcl::TColor fill)
{
    // Negative sizes are clamped to 0, which gives a null picture that Draw then ignores.
    picture_ = QImage(std::max(0, width), std::max(0, height), QImage::Format_RGB888);
    picture_.fill(vcl::ToQColor(fill));
    // Source is reset to the whole picture, so an earlier sub-rectangle does not carry over.
    Source = picture_.rect();
}

void TVMRBitmap::Draw(double left, double top, double right, double bottom, double alpha)
{
    if (!window_ || picture_.isNull())
        return;
    // The copy is converted to ARGB32 so pixels can be made transparent without changing picture_.
    QImage shown = picture_.copy(Source).convertToFormat(QImage::Format_ARGB32);
    if (Options & vmrbSrcColorKey) {
        // Only the RGB bits are compared. A matching pixel becomes 0, fully transparent.
        const QRgb key = vcl::ToQColor(ColorKey).rgb() & 0xFFFFFF;
        for (int y = 0; y < shown.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(shown.scanLine(y));
            for (int x = 0; x < shown.width(); ++x)
                if ((row[x] & 0xFFFFFF) == key)
                    row[x] = 0;
        }
    }
    // The two corners become a normalised rectangle; SetOverlay stores it and repaints.
    window_->SetOverlay(shown, QRectF(QPointF(left, top), QPointF(right, bottom)), alpha);
}

} // namespace capture
