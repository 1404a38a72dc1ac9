// The capture control TVideoCap: one capture window fitted into the control, its driver, its
// dialogs, its still frame and its events.
#pragma once

#include "base/Exception.h"
#include "capture/CaptureWindow.h"
#include "vcl/Canvas.h"
#include "vcl/Controls.h"

#include <functional>
#include <memory>

// Carries only a fixed message, so a handler tells this failure from the others below by its
// exception type alone.
class ENoDriverException : public vcl::Exception {
public:
    ENoDriverException() : Exception(QStringLiteral("No capture driver selected")) {}
};

class ENoCapWindowException : public vcl::Exception {
public:
    ENoCapWindowException() : Exception(QStringLiteral("Can not create capture window")) {}
};

class ENotConnectException : public vcl::Exception {
public:
    ENotConnectException() : Exception(QStringLiteral("无法连接目标设备，请检查摄像设备")) {}
};

class ENoOverlayException : public vcl::Exception {
public:
    ENoOverlayException() : Exception(QStringLiteral("Driver has no overlay mode")) {}
};

class EBufferFileError : public vcl::Exception {
public:
    EBufferFileError() : Exception(QStringLiteral("Could not create tmp file")) {}
};

// Values follow the declared order from 0: Stereo is 0 and Mono 1, and in TFrequency f8000Hz is 0
// up to f44100Hz at 3.
enum TChannel { Stereo, Mono };
enum TFrequency { f8000Hz, f11025Hz, f22050Hz, f44100Hz };
enum TResolution { r8Bit, r16Bit };

// Audio settings; nothing sends them to a driver.
class TAudioFormat {
public:
    // A new format is mono, 8000 Hz and 8-bit.
    TChannel Channels = Mono;
    TFrequency Frequency = f8000Hz;
    TResolution Resolution = r8Bit;
};

using PVIDEOHDR = capture::VideoHeader *;
using PWaveHdr = capture::WaveHeader *;
using TCapStatusProc = std::function<void(vcl::TObject *sender)>;
using TCapStatusCallback = std::function<void(vcl::TObject *sender, int nID, const QString &status)>;
using TVideoStream = std::function<void(vcl::TObject *sender, PVIDEOHDR lpVhdr)>;
using TAudioStream = std::function<void(vcl::TObject *sender, PWaveHdr lpWHdr)>;
using TError = std::function<void(vcl::TObject *sender, int nID, const QString &errorstr)>;

// Only declared here; canvas_ holds it through std::unique_ptr, so the type must be complete
// wherever the destructor is defined.
class CaptureCanvas;

class TVideoCap : public vcl::TWinControl {
public:
    explicit TVideoCap(vcl::TComponent *owner);
    // Declared here and defined out of line, where CaptureCanvas is complete, as
    // std::unique_ptr<CaptureCanvas> needs for its deletion.
    ~TVideoCap() override;

    // There is no separate flag: the driver counts as open exactly while a capture window exists.
    bool DriverOpen() const { return CapWindow != nullptr; }
    void SetDriverOpen(bool open);
    int DriverIndex() const { return driverIndex_; }
    void SetDriverIndex(int index);
    QString DriverName() const { return driverName_; }
    void SetDriverName(const QString &name);
    bool VideoOverlay();
    void SetVideoOverlay(bool on);
    bool VideoPreview();
    void SetVideoPreview(bool on);
    bool PreviewScaleToWindow() const { return scaleToWindow_; }
    void SetPreviewScaleToWindow(bool on);
    bool PreviewScaleProportional() const { return scaleProportional_; }
    void SetPreviewScaleProportional(bool on);
    int PreviewRate() const { return previewRate_; }
    void SetPreviewRate(int rate);
    quint32 MicroSecPerFrame() const { return microSecPerFrame_; }
    void SetMicroSecPerFrame(quint32 value);
    int FrameRate() const;
    void SetFrameRate(int rate);
    bool CapAudio() const { return capAudio_; }
    void SetCapAudio(bool on) { capAudio_ = on; }
    QString VideoFileName() const { return videoFileName_; }
    void SetVideoFileName(const QString &name) { videoFileName_ = name; }
    QString SingleImageFile() const { return singleImageFile_; }
    void SetSingleImageFile(const QString &name) { singleImageFile_ = name; }
    int CapTimeLimit() const { return capTimeLimit_; }
    void SetCapTimeLimit(int seconds) { capTimeLimit_ = seconds; }
    quint32 CapIndexSize() const { return capIndexSize_; }
    void SetCapIndexSize(quint32 size);
    bool CapToFile() const { return capToFile_; }
    void SetCapToFile(bool on) { capToFile_ = on; }
    // Dereferences capAudioFormat_ without a check, so the format object must exist; the reference
    // lets callers change the settings in place.
    TAudioFormat &CapAudioFormat() { return *capAudioFormat_; }
    int BufferFileSize() const { return bufferFileSize_; }
    void SetBufferFileSize(int megabytes);

    // A public field set directly, unlike the other handlers, which go through setters. Like them
    // it is a std::function, and calling an empty one throws std::bad_function_call, so it must be
    // tested before a call.
    TCapStatusProc OnStatus;
    // The returned reference refers to a member, so it is valid only while the control lives.
    const TCapStatusCallback &OnStatusCallback() const { return onStatusCallback_; }
    void SetOnStatusCallback(TCapStatusCallback fn);
    const TVideoStream &OnVideoStream() const { return onVideoStream_; }
    void SetOnVideoStream(TVideoStream fn);
    const TVideoStream &OnFrameCallback() const { return onFrameCallback_; }
    void SetOnFrameCallback(TVideoStream fn);
    const TAudioStream &OnAudioStream() const { return onAudioStream_; }
    void SetOnAudioStream(TAudioStream fn);
    const TError &OnError() const { return onError_; }
    void SetOnError(TError fn);

    bool CreateCapWindow();
    void DestroyCapWindow();
    void SizeCapWindow();
    void FreeCapBuffers();
    void SetupCaptureFile(bool allocate);
    bool GetDriverCaps();
    bool HasOverlay();
    bool UpdateCapStatus(bool fire);
    // Both are const, so they read stored state and cannot refresh it.
    int GetVideoWidth() const;
    int GetVideoHeight() const;
    bool DlgVideoFormat();
    bool DlgVideoSource();
    bool DlgVideoCompression();
    bool GrabFrame();
    bool SaveAsDIB();

    // Drawing on the control: outlines stay over the live picture until the next one replaces them.
    vcl::TCanvas &Canvas();
    // The last outline drawn on the canvas, from its first corner to its second (null when none).
    QRect CanvasOutline() const;

    // The capture window (nullptr while disconnected) and the temporary capture file.
    capture::CaptureWindow *CaptureWindowHandle() const { return CapWindow; }
    QString TempCaptureFileName() const { return TempCaptureFile; }

protected:
    void Resized() override;
    bool FilterEvent(QObject *watched, QEvent *event) override;

private:
    // CapWindowProcFilter gets access to the private members, CapWindowProc among them.
    friend class CapWindowProcFilter;
    // Names the three dialogs, so one private method can run any of them.
    enum class Dialog { Format, Source, Compression };
    bool RunDialog(Dialog dialog);
    // The capture window's mouse input goes to the control; true when the event was taken.
    bool CapWindowProc(QEvent *event);
    void RegisterCallbacks();
    // The static callback procedures get the capture window but no this pointer, so the control
    // has to be found from the window.
    static TVideoCap *ControlOf(capture::CaptureWindow *window);
    static int StatusCallbackProc(capture::CaptureWindow *window, int id, const QString &text);
    static int ErrorCallbackProc(capture::CaptureWindow *window, int id, const QString &text);
    static int FrameCallbackProc(capture::CaptureWindow *window, capture::VideoHeader *header);
    static int VideoStreamCallbackProc(capture::CaptureWindow *window, capture::VideoHeader *header);
    static int WaveStreamCallbackProc(capture::CaptureWindow *window, capture::WaveHeader *header);

    // A raw pointer, unlike DriverCaps and CapStatus, which the control owns through
    // std::unique_ptr; DriverOpen reads only this.
    capture::CaptureWindow *CapWindow = nullptr;
    std::unique_ptr<capture::CapDriverCaps> DriverCaps;
    std::unique_ptr<capture::CapStatus> CapStatus;
    QString TempCaptureFile;

    // Starts at -1, below any zero-based index.
    int driverIndex_ = -1;
    QString driverName_;
    bool scaleToWindow_ = false;
    bool scaleProportional_ = false;
    int previewRate_ = 30;
    quint32 microSecPerFrame_ = 66667;
    bool capAudio_ = false;
    // Default names for the video file and the single still; SetVideoFileName and
    // SetSingleImageFile replace them.
    QString videoFileName_ = QStringLiteral("Video.avi");
    QString singleImageFile_ = QStringLiteral("Capture.bmp");
    int capTimeLimit_ = 0;
    quint32 capIndexSize_ = 0;
    // A new control starts with capture to file on and audio capture off.
    bool capToFile_ = true;
    std::unique_ptr<TAudioFormat> capAudioFormat_;
    int bufferFileSize_ = 0;
    TCapStatusCallback onStatusCallback_;
    TVideoStream onVideoStream_;
    TVideoStream onFrameCallback_;
    TAudioStream onAudioStream_;
    TError onError_;

    std::unique_ptr<QObject> procFilter_;
    std::unique_ptr<CaptureCanvas> canvas_;
    // Has no in-class initializer, unlike the fields around it, so the constructor must set it
    // before anything reads it.
    QWidget *canvasLayer_;
    bool leftPressed_ = false;
};
