// Camera preview and capture of the main window: the camera connect, the still capture, the
// camera settings and the guide band over the live picture.
#include "Forms.h"

#include "graphics/Bmp.h"
#include "vcl/Ui.h"
#include "win32/FileNames.h"

using namespace vcl;

namespace {
// How long "拍照" waits for the first frame of a camera just connected.
constexpr int kFirstFrameWaitMs = 2000;
} // namespace

void TForm1::WireCameraEvents()
{
    Button2->OnClick = [this](TObject *s) { Button2Click(s); };
    RzBitBtn1->OnClick = [this](TObject *s) { RzBitBtn1Click(s); };
    RzBitBtn5->OnClick = [this](TObject *s) { RzBitBtn5Click(s); };
    Timer1->OnTimer = [this](TObject *s) { Timer1Timer(s); };
}

void DrawOverlayBox(capture::TVideoWindow *window, const QRect &rect)
{
    if (!window)
        return;
    capture::TVMRBitmap bitmap(window);
    bitmap.LoadEmptyBitmap(window->Width(), window->Height(), clSilver);
    bitmap.Source = bitmap.Canvas().ClipRect();
    bitmap.Options |= capture::TVMRBitmap::vmrbSrcColorKey;
    bitmap.ColorKey = clSilver;
    TCanvas &canvas = bitmap.Canvas();
    canvas.Brush.Style = bsClear;
    canvas.Pen.Color = clRed;
    canvas.Pen.Width = 2;
    canvas.Rectangle(rect.left(), rect.top(), rect.right(), rect.bottom());
    bitmap.Draw(0, 0, 1, 1, 1.0);
}

void TForm1::Button2Click(TObject *)
{
    try {
        VideoCap1->SetDriverOpen(false);
        VideoWindow1->SetVisible(true);
        RzBitBtn1->SetEnabled(true);
        FilterGraph1->ClearGraph();
        FilterGraph1->SetActive(false);
        Filter1->SetBaseFilter(VideoDeviceEnum ? VideoDeviceEnum->GetMoniker(ListBox1->ItemIndex())
                                               : std::optional<QString>());
        FilterGraph1->SetActive(true);
        capture::CaptureGraphBuilder &builder = FilterGraph1->CaptureGraph();
        capture::BaseFilter *window = VideoWindow1->AsBaseFilter();
        capture::BaseFilter *grabber = SampleGrabber1->AsBaseFilter();
        capture::BaseFilter *source = Filter1->AsBaseFilter();
        builder.RenderStream(capture::PinCategory::Preview, source, grabber, window);
        builder.RenderStream(capture::PinCategory::Still, source, grabber, window);
        GraphRunning = FilterGraph1->Play() ? -1 : 0;
        const int t = VideoWindow1->Height() / 5;
        DrawOverlayBox(VideoWindow1, QRect(QPoint(0, t), QPoint(VideoWindow1->Width(), VideoWindow1->Height() - t)));
        // A camera held by another program or a bus without room: said at once, not a black picture.
        if (GraphRunning == 0 && FilterGraph1->LastError() != 0)
            ShowMessage(capture::StreamRefusedText(FilterGraph1->LastError()));
    } catch (const std::exception &) {
        ShowMessage(QStringLiteral("打开摄像设备出错.请连接好摄像设备再打开此软件."));
        RzBitBtn1->SetEnabled(false);
    }
}

void TForm1::RzBitBtn1Click(TObject *)
{
    const QString stillFile = win32::JoinPath(ProgramFolder(), QStringLiteral("Capture.bmp"));
    // The frame goes into a picture of its own: the work picture changes only when all went well.
    graphics::Bitmap frame;
    VideoCap1->SetSingleImageFile(stillFile);
    if (VideoCap1->SaveAsDIB()) {
        frame = graphics::LoadBmpFile(stillFile);
    } else if (!(GraphRunning != 0 && FilterGraph1->Active() &&
                 // Right after the connect the camera's first frame may still be on its way.
                 (SampleGrabber1->GetBitmap(frame) ||
                  (SampleGrabber1->WaitForFrame(kFirstFrameWaitMs) && SampleGrabber1->GetBitmap(frame))))) {
        ShowMessage(QStringLiteral("请连接摄像设备!"));
        return;
    }
    frame.SetPixelFormat(graphics::PixelFormat::Bit24);
    std::swap(*WorkBitmap, frame);
    try {
        ApplyColourOffsets();
        ZoomWorkBitmap();
    } catch (...) {
        std::swap(*WorkBitmap, frame);
        throw;
    }
    RzPanel1->Invalidate();
    RzBitBtn4->SetEnabled(true);
}

void TForm1::RzBitBtn5Click(TObject *)
{
    VideoCap1->DlgVideoFormat();
    VideoCap1->DlgVideoSource();
}

void TForm1::Timer1Timer(TObject *)
{
    DrawBox(VideoCap1->Height() / 5, 0);
}

void TForm1::DrawBox(int Top, int Left)
{
    TCanvas &canvas = VideoCap1->Canvas();
    canvas.Pen.Color = clRed;
    canvas.Pen.Width = 2;
    canvas.Pen.Mode = pmCopy;
    canvas.Brush.Style = bsClear;
    canvas.Rectangle(Left, Top, VideoCap1->Width(), VideoCap1->Height() - VideoCap1->Height() / 5);
}
