// The crop box, the photo formats and the crop.
#include "MainWindowCrop.h"

#include "Forms.h"

#include "graphics/ParallelRows.h"
#include "vcl/Ui.h"
#include "win32/FileNames.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstring>

using namespace vcl;

namespace {

// Compared in this order.
const PhotoFormat kFormats[] = {
    {"学籍照2", 260, 320},
    {"学籍照片", 390, 480},
    {"单寸照片", 375, 568},
    {"二寸照片", 525, 795},
};

const int kFrameWidth = 4;

// The box follows the mouse from a press on it until the button is released.
struct CropBoxDrag {
    bool active = false;
    int grabX = 0;
    int grabY = 0;
};
CropBoxDrag drag;

void EndCropBoxDrag()
{
    if (!drag.active)
        return;
    drag.active = false;
    KeepCropBoxOnPicture();
}

void MoveCropBox(TShiftState shift, int x, int y)
{
    if (!drag.active)
        return;
    if (!(shift & (ssLeft | ssRight | ssMiddle))) {
        // The release went elsewhere: the drag is over.
        EndCropBoxDrag();
        return;
    }
    TPanel *box = Form1->RzPanel1;
    box->SetBounds(box->Left() + x - drag.grabX, box->Top() + y - drag.grabY, box->Width(), box->Height());
}

// The view's pixels into the work picture, in the work picture's own memory where it fits (as in
// a batch, picture after picture) unless the view shows that memory itself at another size.
void TakeViewPixels(graphics::Bitmap &work, const QImage &view)
{
    const bool sameSize = work.Format() == graphics::PixelFormat::Bit24 && !work.Empty() &&
                          work.Width() == view.width() && work.Height() == view.height();
    bool ownMemory = false;
    if (!work.Empty() && !view.isNull()) {
        const auto bits = reinterpret_cast<uintptr_t>(view.constBits());
        const auto start = reinterpret_cast<uintptr_t>(work.ScanLine(0));
        ownMemory = bits >= start && bits < start + work.Capacity();
    }
    if (view.format() != QImage::Format_BGR888 || view.isNull() || (ownMemory && !sameSize)) {
        work = graphics::Bitmap::FromQImage(view);
        return;
    }
    if (!sameSize)
        work.Reshape(view.width(), view.height(), graphics::PixelFormat::Bit24);
    // A zoomed photo is tens of megabytes: its rows are copied on the picture threads.
    const size_t bytes = size_t(view.width()) * 3;
    graphics::ParallelRows(view.height(), graphics::RowsPerBlock(view.width(), 1 << 18), [&](int first, int last) {
        for (int y = first; y < last; ++y)
            std::memmove(work.ScanLine(y), view.constScanLine(y), bytes);
    });
}

} // namespace

const PhotoFormat *FindPhotoFormat(const QString &text)
{
    for (const PhotoFormat &f : kFormats)
        if (text == QString::fromUtf8(f.name))
            return &f;
    return nullptr;
}

QString CropAreaCaption(int width, int height)
{
    return QStringLiteral("照片裁剪") + QString::number(width) + QStringLiteral("*") + QString::number(height);
}

void SetCropBoxSize(int width, int height)
{
    Form1->RzPanel1->SetHeight(height);
    Form1->RzPanel1->SetWidth(width);
    Form1->Image3->SetHeight(height);
    Form1->Image3->SetWidth(width);
    Form1->RzGroupBox2->SetCaption(CropAreaCaption(width, height));
}

QRect KeepBoxOnPicture(const QRect &box, const QRect &view)
{
    int left = box.left();
    int top = box.top();
    const int width = box.width();
    const int height = box.height();
    if (view.height() < 10)
        top = 0;
    if (view.width() < 10)
        left = 0;
    if (top < view.top())
        top = view.top();
    if (left < view.left())
        left = view.left();
    if (top + height > view.top() + view.height())
        top = view.top() + view.height() - height;
    if (left + width > view.left() + view.width())
        left = view.left() + view.width() - width;
    return QRect(left, top, width, height);
}

void KeepCropBoxOnPicture()
{
    TPanel *box = Form1->RzPanel1;
    const QRect kept = KeepBoxOnPicture(box->BoundsRect(), Form1->Image1->BoundsRect());
    box->SetBounds(kept.left(), kept.top(), kept.width(), kept.height());
}

QPoint CropSourceOrigin(const QPoint &box, const QPoint &view)
{
    return QPoint(view.x() < 0 ? box.x() - view.x() : box.x(), view.y() < 0 ? box.y() - view.y() : box.y());
}

namespace {

// The cut from a picture of sourceWidth x sourceHeight 24-bit pixels whose row y is at row(y).
template <typename Row>
graphics::Bitmap CutRows(int sourceWidth, int sourceHeight, Row row, int left, int top, int width, int height)
{
    graphics::Bitmap cut(width, height);
    cut.Fill(255, 255, 255);
    if (sourceWidth <= 0 || sourceHeight <= 0 || cut.Empty())
        return cut;
    // The overlap of the box with the picture, in picture coordinates (64 bits: no overflow).
    const int64_t x0 = std::max<int64_t>(left, 0);
    const int64_t y0 = std::max<int64_t>(top, 0);
    const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(left) + width, sourceWidth);
    const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(top) + height, sourceHeight);
    if (x0 >= x1 || y0 >= y1)
        return cut;
    const size_t bytes = static_cast<size_t>(x1 - x0) * 3;
    for (int64_t y = y0; y < y1; ++y) {
        const uint8_t *src = row(static_cast<int>(y)) + x0 * 3;
        uint8_t *dst = cut.ScanLine(static_cast<int>(y - top)) + (x0 - left) * 3;
        std::memcpy(dst, src, bytes);
    }
    return cut;
}

// The view's picture that becomes the work picture when the crop's handler ends, unless the
// batch's next picture replaces the work picture first (so that its tens of megabytes are not
// copied only to be dropped).
QImage gViewToTake;

void TakePendingView()
{
    if (gViewToTake.isNull())
        return;
    const QImage view = std::exchange(gViewToTake, QImage());
    TakeViewPixels(*WorkBitmap, view);
}

} // namespace

graphics::Bitmap CutFromPicture(const graphics::Bitmap &source, int left, int top, int width, int height)
{
    if (source.Empty())
        return CutRows(0, 0, [](int) -> const uint8_t * { return nullptr; }, left, top, width, height);
    const graphics::Bitmap *from = &source;
    graphics::Bitmap converted;
    if (source.Format() != graphics::PixelFormat::Bit24) {
        converted = source;
        converted.SetPixelFormat(graphics::PixelFormat::Bit24);
        from = &converted;
    }
    return CutRows(from->Width(), from->Height(), [&](int y) { return from->ScanLine(y); }, left, top, width, height);
}

void WorkPictureReplaced()
{
    gViewToTake = QImage();
}

void TForm1::WireCropEvents()
{
    drag = CropBoxDrag();
    ComboBox1->OnChange = [this](TObject *s) { ComboBox1Change(s); };

    // A red frame over a transparent inside: the picture shows through.
    QWidget *box = RzPanel1->Widget();
    box->setAutoFillBackground(false);
    box->setAttribute(Qt::WA_NoSystemBackground);
    box->setCursor(Qt::PointingHandCursor);
    RzPanel1->OnPaint = [this](TObject *s) { RzPanel1Paint(s); };
    RzPanel1->OnMouseDown = [this](TObject *s, TMouseButton b, TShiftState sh, int x, int y) {
        RzPanel1MouseDown(s, b, sh, x, y);
    };
    const TMouseMoveEvent hint = RzPanel1->OnMouseMove;
    RzPanel1->OnMouseMove = [hint](TObject *s, TShiftState sh, int x, int y) {
        if (hint)
            hint(s, sh, x, y);
        MoveCropBox(sh, x, y);
    };
    RzPanel1->OnMouseUp = [](TObject *, TMouseButton, TShiftState, int, int) { EndCropBoxDrag(); };
    RzPanel1->OnDblClick = [this](TObject *s) { RzPanel1DblClick(s); };
    RzBitBtn4->OnClick = [this](TObject *s) { RzBitBtn4Click(s); };
}

void TForm1::ComboBox1Change(TObject *)
{
    const QString text = ComboBox1->Text();
    if (const PhotoFormat *format = FindPhotoFormat(text)) {
        SetCropBoxSize(format->width, format->height);
        return;
    }
    if (text == QStringLiteral("自定义"))
        Form13->ShowForm();
}

void TForm1::RzPanel1MouseDown(TObject *, TMouseButton, TShiftState, int x, int y)
{
    // Any button: the box follows the mouse until the button is released, then it is kept on the
    // picture (painting is always double-buffered here).
    drag.active = true;
    drag.grabX = x;
    drag.grabY = y;
}

void TForm1::RzPanel1Paint(TObject *)
{
    QPainter *canvas = RzPanel1->Canvas();
    if (!canvas)
        return;
    const int w = RzPanel1->Width();
    const int h = RzPanel1->Height();
    canvas->fillRect(0, 0, w, kFrameWidth, Qt::red);
    canvas->fillRect(0, h - kFrameWidth, w, kFrameWidth, Qt::red);
    canvas->fillRect(0, 0, kFrameWidth, h, Qt::red);
    canvas->fillRect(w - kFrameWidth, 0, kFrameWidth, h, Qt::red);

    QPen pen(Qt::red);
    pen.setStyle(Qt::DashLine);
    canvas->setPen(pen);
    canvas->drawLine(0, h / 6, w, h / 6);
    canvas->drawLine(0, h - h / 6, w, h - h / 6);
    canvas->drawLine(w / 2, 0, w / 2, h);
    pen.setStyle(Qt::SolidLine);
    canvas->setPen(pen);
}

void TForm1::RzPanel1DblClick(TObject *)
{
    if (RzBitBtn4->Enabled())
        RzBitBtn4->Click();
}

void TForm1::RzBitBtn4Click(TObject *)
{
    // No picture on screen (none yet, or the last one failed to load): nothing to crop, also for
    // a crop started by the program rather than by the button.
    if (Image1->Picture().isNull())
        return;
    // The view's pixels become the work picture. A batch that saves without its window goes on
    // to its next picture within this handler: there they are taken at its end, only when the
    // batch did not go on. No other copy of the view's picture outlives this block, so that the
    // next zoom can reuse its memory.
    graphics::Bitmap cut;
    {
        const QImage view = Image1->Picture();
        const QPoint origin =
            CropSourceOrigin(QPoint(RzPanel1->Left(), RzPanel1->Top()), QPoint(Image1->Left(), Image1->Top()));
        if (BatchMode != 0 && (Form7->CheckBox1->Checked() || Form7->CheckBox3->Checked()) &&
            view.format() == QImage::Format_BGR888) {
            cut = CutRows(view.width(), view.height(), [&](int y) { return view.constScanLine(y); }, origin.x(),
                          origin.y(), Image3->Width(), Image3->Height());
            gViewToTake = view;
        } else {
            TakeViewPixels(*WorkBitmap, view);
            cut = CutFromPicture(*WorkBitmap, origin.x(), origin.y(), Image3->Width(), Image3->Height());
        }
    }
    try {
        CropTaken(std::move(cut));
    } catch (...) {
        TakePendingView();
        throw;
    }
    TakePendingView();
}

void TForm1::CropTaken(graphics::Bitmap &&cut)
{
    Image3->ClearPicture();
    Image3->SetPicture(cut.ToQImage());

    BuildPhotoName();
    // An empty name goes on (the save refuses it); a name that is no plain file name stops here,
    // and no stale path may remain for a save of this cut.
    if (!CheckProposedName()) {
        PhotoFileName.clear();
        return;
    }
    PhotoFileName = win32::JoinPath(Edit2->Text(), Edit1->Text());

    if (BatchMode != 0 && (Form7->CheckBox1->Checked() || Form7->CheckBox3->Checked()))
        Form2->PrepareConfirm();
    else
        Form2->ShowForm();
}
