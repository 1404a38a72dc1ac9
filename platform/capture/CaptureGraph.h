// The capture graph: device enumerator, filter graph with its graph builder, source filter,
// sample grabber, video window and the overlay bitmap of the video window's renderer.
#pragma once

#include "CaptureDevice.h"
#include "FrameScaler.h"

#include "vcl/Canvas.h"
#include "vcl/Controls.h"

#include <QImage>
#include <QRectF>

#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace capture {

// The video-input devices as they were when the enumerator was made. Devices that did not answer
// in time are left out; Skipped names them.
class TSysDevEnum {
public:
    TSysDevEnum();
    const QStringList &Skipped() const { return skipped_; }
    int CountFilters() const { return int(devices_.size()); }
    QString FriendlyName(int index) const;
    // The device's moniker (its node path); none when index is outside the list.
    std::optional<QString> GetMoniker(int index) const;

private:
    std::vector<DeviceInfo> devices_;
    QStringList skipped_;
};

class TFilterGraph;

// A filter of the graph, as the graph builder connects it.
class BaseFilter {
public:
    virtual ~BaseFilter() = default;
};

// The source filter: the camera chosen by its moniker.
class TFilter : public BaseFilter {
public:
    explicit TFilter(TFilterGraph *graph);
    // The device the filter is made from when the graph becomes active; none for no device.
    void SetBaseFilter(const std::optional<QString> &moniker) { moniker_ = moniker; }
    // The filter of the active graph; throws vcl::Exception when there is none (no device).
    BaseFilter *AsBaseFilter();

private:
    friend class TFilterGraph;
    TFilterGraph *graph_;
    std::optional<QString> moniker_;
};

// Hands the frames through and keeps the last one.
class TSampleGrabber : public BaseFilter {
public:
    explicit TSampleGrabber(TFilterGraph *graph);
    BaseFilter *AsBaseFilter() { return this; }
    // Copies the last frame that passed into `bitmap` as 32 bits a pixel (B, G, R, 255), top-down;
    // false when no frame has passed since the graph started playing.
    bool GetBitmap(graphics::Bitmap &bitmap) const;
    // Waits up to timeoutMs for the first frame of the playing graph (the interface keeps
    // painting meanwhile); true when one has passed.
    bool WaitForFrame(int timeoutMs);

private:
    TFilterGraph *graph_;
};

// The window that shows the graph's picture stretched over its whole area, with the renderer's
// overlay bitmap over it.
class TVideoWindow : public vcl::TWinControl, public BaseFilter {
public:
    explicit TVideoWindow(vcl::TComponent *owner);
    void SetFilterGraph(TFilterGraph *graph) { graph_ = graph; }
    BaseFilter *AsBaseFilter() { return this; }

    // The renderer's overlay: the picture (transparent where it is clear) over the normalised
    // destination rectangle with the given opacity; it stays until replaced.
    void SetOverlay(const QImage &picture, const QRectF &destination, double alpha);
    const QImage &Overlay() const { return overlay_; }
    QRectF OverlayDestination() const { return overlayDestination_; }
    // What the window tells the operator in place of the picture (why it ended or did not start).
    void SetNotice(const QString &text);
    const QString &Notice() const { return notice_; }

private:
    friend class VideoWindowWidget;
    void Paint(QPainter &painter);
    TFilterGraph *graph_ = nullptr;
    FrameScaler scaler_;
    QImage overlay_;
    QRectF overlayDestination_;
    double overlayAlpha_ = 1.0;
    QString notice_;
};

enum class PinCategory { Preview, Still };

// Connects the source's pin of a category through the grabber to the window.
class CaptureGraphBuilder {
public:
    // 0 on success, a negative code otherwise.
    int RenderStream(PinCategory category, BaseFilter *source, BaseFilter *intermediate, BaseFilter *sink);

private:
    friend class TFilterGraph;
    explicit CaptureGraphBuilder(TFilterGraph *graph) : graph_(graph) {}
    TFilterGraph *graph_;
};

class TFilterGraph {
public:
    TFilterGraph();
    ~TFilterGraph();
    TFilterGraph(const TFilterGraph &) = delete;
    TFilterGraph &operator=(const TFilterGraph &) = delete;

    // Removes every filter: the stream stops and the device is released.
    void ClearGraph();
    bool Active() const { return active_; }
    // True builds the graph: the source filter opens its device (throws vcl::Exception when it
    // cannot). False stops and releases it.
    void SetActive(bool active);
    // The graph builder of the active graph; throws vcl::Exception when the graph is not active.
    CaptureGraphBuilder &CaptureGraph();
    // Starts the stream (converted on a capture thread); true when the graph runs. Otherwise
    // LastError tells why and the video window says so.
    bool Play();
    int LastError() const { return lastError_; }
    void Stop();
    bool Playing() const;

    // The opened device (nullptr when none).
    CaptureDevice *Device() { return device_.get(); }

private:
    friend class TFilter;
    friend class TSampleGrabber;
    friend class TVideoWindow;
    friend class CaptureGraphBuilder;
    void Tick();

    TFilter *source_ = nullptr;
    TVideoWindow *window_ = nullptr;
    bool active_ = false;
    bool previewRendered_ = false;
    bool playing_ = false;
    int lastError_ = 0;
    std::unique_ptr<CaptureDevice> device_;
    CaptureGraphBuilder builder_;
    QTimer *timer_;
};

// The overlay bitmap of a video window's renderer.
class TVMRBitmap {
public:
    enum Option { vmrbSrcColorKey = 1 };

    explicit TVMRBitmap(TVideoWindow *window) : window_(window), canvas_(&picture_) {}
    // An empty 24-bit picture of the size, filled with the colour.
    void LoadEmptyBitmap(int width, int height, vcl::TColor fill);
    vcl::TCanvas &Canvas() { return canvas_; }
    // The part of the picture handed to the renderer.
    QRect Source;
    int Options = 0;
    vcl::TColor ColorKey = vcl::clBlack;
    // Hands the picture to the renderer over (left, top)-(right, bottom) in normalised video
    // co-ordinates; with the colour-key option every pixel of the key colour is transparent.
    void Draw(double left, double top, double right, double bottom, double alpha);

private:
    TVideoWindow *window_;
    QImage picture_;
    vcl::TImageCanvas canvas_;
};

} // namespace capture
