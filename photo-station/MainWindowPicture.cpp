// The work picture, its zoom and the open-picture button.
#include "Forms.h"
#include "MainWindowCrop.h"
#include "PictureRoutines.h"

#include "base/Exception.h"
#include "graphics/Bmp.h"
#include "vcl/WindowLong.h"

#include <QPainter>

#include <cstdlib>
#include <memory>

using namespace vcl;

namespace {

// Largest zoomed picture the view takes, in pixels.
constexpr int64_t kMaxZoomPixels = 400'000'000;

// The slider's position / 100 with one decimal, halves away from zero, followed by "倍".
QString ZoomText(int position)
{
    const int tenths = (std::abs(position) + 5) / 10;
    return QStringLiteral("%1%2.%3倍")
        .arg(position < 0 && tenths != 0 ? QStringLiteral("-") : QString())
        .arg(tenths / 10)
        .arg(tenths % 10);
}

// The view at the scroll box's top left, sized to its picture so that it shows it 1:1.
void ShowInView(TImage *view, const QImage &picture)
{
    view->SetHeight(picture.height());
    view->SetWidth(picture.width());
    view->SetPicture(picture);
}

// The picture of the last zoom, while the view still shows it.
std::weak_ptr<graphics::Bitmap> gZoomed;

// A bitmap of the zoom's size for the view, in the last zoom's memory when the view is its only
// holder (nothing else sees it change); the memory goes with the view's picture when the view
// shows something else.
std::shared_ptr<graphics::Bitmap> ZoomTarget(int width, int height)
{
    std::shared_ptr<graphics::Bitmap> zoomed = gZoomed.lock();
    if (zoomed && !zoomed->Empty() && Form1->Image1->Picture().constBits() == zoomed->ScanLine(0)) {
        Form1->Image1->ClearPicture();
        if (zoomed.use_count() != 1)
            Form1->Image1->SetPicture(SharedPicture(zoomed)); // held elsewhere too: keep it as it is
    }
    zoomed = ReuseZoomTarget(std::move(zoomed), width, height, WorkBitmap->Format());
    gZoomed = zoomed;
    return zoomed;
}

} // namespace

void ZoomWorkBitmap()
{
    if (!WorkBitmap || WorkBitmap->Empty())
        return;
    const int z = Form1->TrackBar1->Position();
    const int64_t height = int64_t(WorkBitmap->Height()) * z / 100;
    const int64_t width = int64_t(WorkBitmap->Width()) * z / 100;
    if (width * height > kMaxZoomPixels)
        throw Exception(QStringLiteral("缩放后的图像太大(%1 x %2 像素),无法显示.\r请减小缩放比例.")
                            .arg(width)
                            .arg(height));
    // The resampler needs two pixels each way: a smaller zoom shows the work picture itself, so
    // that the view (and the crop, which takes the view) never holds an older picture.
    if (width < 2 || height < 2) {
        ShowInView(Form1->Image1, PictureOf(graphics::Bitmap(*WorkBitmap)));
        Form1->Edit3->SetText(ZoomText(100));
        return;
    }
    const std::shared_ptr<graphics::Bitmap> zoomed = ZoomTarget(static_cast<int>(width), static_cast<int>(height));
    try {
        ResampleBitmap(*zoomed, *WorkBitmap);
    } catch (...) {
        ShowInView(Form1->Image1, SharedPicture(zoomed));
        throw;
    }
    ShowInView(Form1->Image1, SharedPicture(zoomed));
    // The zoom field tells the zoom of the picture on screen.
    Form1->Edit3->SetText(ZoomText(z));
}

void DropWorkPicture()
{
    WorkPictureReplaced();
    *WorkBitmap = graphics::Bitmap();
    ShowInView(Form1->Image1, QImage());
    Form1->RzBitBtn4->SetEnabled(false);
}

void TForm1::WirePictureEvents()
{
    TrackBar1->OnChange = [this](TObject *s) { TrackBar1Change(s); };
    TrackBar1->OnMouseDown = [this](TObject *s, TMouseButton b, TShiftState sh, int x, int y) {
        TrackBar1MouseDown(s, b, sh, x, y);
    };
    TrackBar1->OnMouseUp = [this](TObject *s, TMouseButton b, TShiftState sh, int x, int y) {
        TrackBar1MouseUp(s, b, sh, x, y);
    };
    RzBitBtn9->OnClick = [this](TObject *s) { RzBitBtn9Click(s); };
}

void TForm1::ZoomImage(TImage *source, TImage *target, int width, int height)
{
    graphics::Bitmap bitmap(std::max(width, 0), std::max(height, 0));
    const QImage picture = source->Picture();
    if (!bitmap.Empty()) {
        bitmap.Fill(255, 255, 255);
        QImage canvas = bitmap.View();
        QPainter painter(&canvas);
        if (!picture.isNull())
            painter.drawImage(QRect(0, 0, width, height), picture);
    }
    target->SetPicture(PictureOf(std::move(bitmap)));
    source->Invalidate();
}

void TForm1::TrackBar1Change(TObject *)
{
    // The scroll box needs no switch to double buffering: Qt always paints that way. With a
    // picture the zoom sets the zoom field once the view shows it: a refused zoom leaves both.
    if (WorkBitmap && !WorkBitmap->Empty())
        ZoomWorkBitmap();
    else
        Edit3->SetText(ZoomText(TrackBar1->Position()));
    win32::SetWindowLong(RzPanel1, win32::GWL_EXSTYLE, win32::WS_EX_TOOLWINDOW);
}

void TForm1::TrackBar1MouseDown(TObject *, TMouseButton, TShiftState, int, int)
{
    RzPanel1->SetVisible(false);
}

void TForm1::TrackBar1MouseUp(TObject *, TMouseButton, TShiftState, int, int)
{
    RzPanel1->SetVisible(true);
}

void TForm1::RzBitBtn9Click(TObject *)
{
    if (!OpenDialog2->Execute())
        return;
    RzPanel1->SetVisible(false);
    QImage view;
    try {
        // JPEG or bitmap file, told apart by content; either becomes 24 bits a pixel.
        graphics::Bitmap picture = graphics::LoadPictureFile(OpenDialog2->FileName);
        std::swap(*WorkBitmap, picture);
        try {
            ApplyColourOffsets();
            view = PictureOf(graphics::Bitmap(*WorkBitmap));
        } catch (...) {
            std::swap(*WorkBitmap, picture);
            throw;
        }
    } catch (...) {
        // Nothing is left to crop: the previous picture is no longer the one the operator means.
        // The crop box comes back.
        DropWorkPicture();
        RzPanel1->SetVisible(true);
        throw;
    }
    RzPanel1->Invalidate();
    RzBitBtn4->SetEnabled(true);
    ShowInView(Image1, view);
    Edit3->SetText(ZoomText(100));
    RzPanel1->SetVisible(true);
}
