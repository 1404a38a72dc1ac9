// The capture window: one live picture of a capture driver, its status, its still frame file and
// its callbacks, with one operation for each request a capture control sends it.
#pragma once

#include "CaptureDevice.h"
#include "FrameScaler.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QPainter;
class QTimer;

namespace capture {

// What a connected driver can do.
struct CapDriverCaps {
    quint32 wDeviceIndex = 0;
    bool fHasOverlay = false;
    bool fHasDlgVideoSource = false;
    bool fHasDlgVideoFormat = false;
    bool fHasDlgVideoDisplay = false;
    bool fCaptureInitialized = false;
};

// The state of a capture window.
struct CapStatus {
    quint32 uiImageWidth = 0;
    quint32 uiImageHeight = 0;
    bool fLiveWindow = false;
    bool fOverlayWindow = false;
    bool fScale = false;
    bool fCapturingNow = false;
    quint32 dwCurrentVideoFrame = 0;
    quint32 dwReturn = 0; // errno of the last failure
};

// One frame handed to a frame or video-stream callback.
struct VideoHeader {
    const uint8_t *lpData = nullptr; // BGR24 rows, top-down
    quint32 dwBufferLength = 0;
    quint32 dwBytesUsed = 0;
    quint32 dwTimeCaptured = 0; // ms
    quint32 dwFlags = 0;
};

// One block of sound handed to a wave-stream callback (no source captures sound).
struct WaveHeader {
    const char *lpData = nullptr;
    quint32 dwBufferLength = 0;
    quint32 dwBytesRecorded = 0;
    quint32 dwFlags = 0;
};

class CaptureWindow;
using StatusCallback = int (*)(CaptureWindow *window, int id, const QString &text);
using ErrorCallback = int (*)(CaptureWindow *window, int id, const QString &text);
using FrameCallback = int (*)(CaptureWindow *window, VideoHeader *header);
using WaveCallback = int (*)(CaptureWindow *window, WaveHeader *header);

// Writes a notice in white, centred, over a black picture area.
void DrawNotice(QPainter &painter, const QRect &area, const QString &text);

// Name and version of capture driver `index` (0 to 9): the index-th device that captures video
// (in the list made when the devices were last listed).
bool GetDriverDescription(int index, QString *name, QString *version);

// A child window that shows the live picture of the driver it is connected to. The device's
// capture thread converts the frames; a timer at the preview rate takes the newest one over and
// paints it. When the picture ends on an error the window says why.
class CaptureWindow : public QWidget {
public:
    // Creates the window as a visible child of `parent`; nullptr when it cannot be created.
    static CaptureWindow *Create(const QString &name, QWidget *parent, int x, int y, int width, int height);
    ~CaptureWindow() override;

    void SetUserData(void *data) { userData_ = data; }
    void *UserData() const { return userData_; }

    bool SetCallbackOnStatus(StatusCallback fn);
    bool SetCallbackOnError(ErrorCallback fn);
    bool SetCallbackOnFrame(FrameCallback fn);
    bool SetCallbackOnVideoStream(FrameCallback fn);
    bool SetCallbackOnWaveStream(WaveCallback fn);

    bool DriverConnect(int index);
    bool DriverDisconnect();
    bool DriverGetCaps(CapDriverCaps *caps);
    bool GetStatus(CapStatus *status);

    bool SetPreview(bool on);
    bool SetOverlay(bool on);
    bool SetPreviewRate(int ms);
    bool SetScale(bool on);
    // The newest frame into the window (streaming for the moment when the preview is off).
    bool GrabFrame();
    // Writes the newest frame as a 24-bit bitmap file; true only when the whole file was written.
    bool FileSaveDib(const QString &path);
    bool FileSetCaptureFile(const QString &path);
    // Reserves `bytes` on disk for the capture file.
    bool FileAllocate(quint64 bytes);

    // The driver's dialogs: the frame size; the picture controls (brightness, ...).
    bool DlgVideoFormat();
    bool DlgVideoSource();
    // No compression choice exists: false, nothing shown.
    bool DlgVideoCompression();

    // Every request received, as "NAME argument" (tests look at the order and at what was not sent).
    QStringList Messages;
    // The device of the connected driver (nullptr when none).
    CaptureDevice *Device() { return device_.get(); }

    // One step of the live picture, as the preview timer takes it: the newest frame, if any.
    void PreviewTick();
    // True while a callback runs (the window must then outlive the call).
    bool InCallback() const { return callbackDepth_ > 0; }
    // What the window tells the operator in place of the picture (empty while all is well).
    const QString &Notice() const { return notice_; }

    // Tests: the next Create fails; the next FileAllocate fails.
    static void FailNextCreation();
    static void FailNextAllocation();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    explicit CaptureWindow(QWidget *parent);
    bool TakeFrame();
    void StreamLost();
    void FrameArrived();

    std::unique_ptr<CaptureDevice> device_;
    int driverIndex_ = -1;
    void *userData_ = nullptr;
    bool preview_ = false;
    bool scale_ = false;
    int rateMs_ = 15;
    QTimer *timer_;
    QString captureFile_;
    quint32 lastError_ = 0;
    int callbackDepth_ = 0;
    FrameScaler scaler_;
    QString notice_;
    // Nothing here captures a stream to a file: the status, video-stream and wave-stream
    // callbacks are kept but have nothing to report.
    StatusCallback onStatus_ = nullptr;
    ErrorCallback onError_ = nullptr;
    FrameCallback onFrame_ = nullptr;
    FrameCallback onVideoStream_ = nullptr;
    WaveCallback onWaveStream_ = nullptr;
};

} // namespace capture
