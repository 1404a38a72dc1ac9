// The batch crop window "批量裁剪" (TForm7): a list of picture files cropped one after another.
#include "BatchCropWindow.h"

#include "ColourWindow.h"
#include "GridRoutines.h"
#include "MainWindow.h"
#include "MainWindowCrop.h"
#include "MissingPhotoList.h"
#include "PictureAhead.h"
#include "PictureRoutines.h"

#include "base/Exception.h"
#include "graphics/Bmp.h"
#include "graphics/ParallelRows.h"
#include "vcl/Screen.h"
#include "vcl/Ui.h"

#include <QMetaObject>

#include <algorithm>
#include <optional>
#include <utility>

using namespace vcl;

TForm7 *Form7 = nullptr;

TForm7::TForm7(TComponent *owner) : TForm(owner)
{
    SetupWindow(this, "Form7", QStringLiteral("批量裁剪"), bsDialog, 695, 338, true);
    StringGrid1 = MakeControl<TStringGrid>(this, this, "StringGrid1", 0, 0, 585, 284);
    StringGrid1->SetBorderStyle(bsNone);
    StringGrid1->SetColCount(5);
    const int widths[5] = {64, 194, 269, 103, 64};
    for (int c = 0; c < 5; ++c)
        StringGrid1->SetColWidth(c, widths[c]);
    StringGrid1->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect |
                            goRowSizing | goColSizing | goEditing);
    Button1 = MakeControl<TButton>(this, this, "Button1", 596, 8, 90, 30);
    Button1->SetCaption(QStringLiteral("打开"));
    Button2 = MakeControl<TButton>(this, this, "Button2", 596, 48, 90, 30);
    Button2->SetCaption(QStringLiteral("排序"));
    Button3 = MakeControl<TButton>(this, this, "Button3", 596, 88, 90, 30);
    Button3->SetCaption(QStringLiteral("开始"));
    Button4 = MakeControl<TButton>(this, this, "Button4", 596, 128, 90, 30);
    Button4->SetCaption(QStringLiteral("取消"));
    CheckBox1 = MakeControl<TCheckBox>(this, this, "CheckBox1", 8, 288, 150, 22);
    CheckBox1->SetCaption(QStringLiteral("只在选景时参与"));
    CheckBox1->SetChecked(true);
    CheckBox2 = MakeControl<TCheckBox>(this, this, "CheckBox2", 160, 288, 100, 22);
    CheckBox2->SetCaption(QStringLiteral("全程参与"));
    CheckBox3 = MakeControl<TCheckBox>(this, this, "CheckBox3", 262, 288, 425, 22);
    CheckBox3->SetCaption(QStringLiteral("全自动（由于照片大小存在差异所以不建议用此方法）"));
    ProgressBar1 = MakeControl<TProgressBar>(this, this, "ProgressBar1", 0, 313, 695, 25);
    ProgressBar1->SetAlign(alBottom);
    ProgressBar1->SetRange(0, 100);
    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->Filter = QStringLiteral("jpeg|*.jpg|bmp|*.bmp|all|*.*");
    OpenDialog1->MultiSelect = true;
    PopupMenu1 = new TPopupMenu(this);
    N1 = PopupMenu1->AddItem("N1", QStringLiteral("添加一行"));
    N2 = PopupMenu1->AddItem("N2", QStringLiteral("删除一行"));
    N3 = PopupMenu1->AddItem("N3", QStringLiteral("按此列文件名排序"));

    OnCreate = [this](TObject *s) { FormCreate(s); };
    OnShow = [this](TObject *s) { FormShow(s); };
    Button1->OnClick = [this](TObject *s) { Button1Click(s); };
    Button2->OnClick = [this](TObject *s) { Button2Click(s); };
    Button3->OnClick = [this](TObject *s) { Button3Click(s); };
    Button4->OnClick = [this](TObject *s) { Button4Click(s); };
    StringGrid1->OnMouseUp = [this](TObject *s, TMouseButton b, TShiftState sh, int x, int y) {
        StringGrid1MouseUp(s, b, sh, x, y);
    };
    StringGrid1->OnMouseDown = [this](TObject *s, TMouseButton b, TShiftState sh, int x, int y) {
        StringGrid1MouseDown(s, b, sh, x, y);
    };
    N1->OnClick = [this](TObject *s) { N1Click(s); };
    N2->OnClick = [this](TObject *s) { N2Click(s); };
    N3->OnClick = [this](TObject *s) { N3Click(s); };
    CheckBox1->OnClick = [this](TObject *s) { CheckBox1Click(s); };
    CheckBox2->OnClick = [this](TObject *s) { CheckBox2Click(s); };
    CheckBox3->OnClick = [this](TObject *s) { CheckBox3Click(s); };
    ScaleFromDesign(120);
}

void TForm7::FormCreate(TObject *)
{
    CentreWindow(this);
}

namespace {

QRect OnScreen(const TControl *c)
{
    const QWidget *w = c->Widget();
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

qint64 Area(const QRect &r)
{
    return r.isEmpty() ? 0 : qint64(r.width()) * r.height();
}

} // namespace

void TForm7::PlaceBesidePicture()
{
    if (!Form1 || !Form1->IsShowing())
        return;
    // Until the window manager has framed this window, its frame is taken to be the main
    // window's; the position given is that of the frame.
    const QWidget *self = Widget(), *main = Form1->Widget();
    const bool framed = self->frameGeometry() != self->geometry();
    const QSize border = (framed ? self : main)->frameGeometry().size() - (framed ? self : main)->geometry().size();
    const int w = self->width() + border.width(), h = self->height() + border.height();

    const QRect screen(0, 0, ScreenWidth(), ScreenHeight());
    const QRect box = OnScreen(Form1->RzPanel1);
    const QRect picture = OnScreen(Form1->ScrollBox1) & OnScreen(Form1->Image1);
    QRect list;
    if (Form4 && Form4->IsShowing())
        list = Form4->Widget()->frameGeometry();
    const int xs[] = {picture.right() + 1, picture.left() - w, box.right() + 1, box.left() - w,
                      screen.left(), screen.right() + 1 - w, list.right() + 1, list.left() - w};
    const int ys[] = {picture.top(), picture.bottom() + 1, picture.top() - h, box.bottom() + 1, box.top() - h,
                      screen.top(), screen.bottom() + 1 - h, list.bottom() + 1, list.top() - h};
    QPoint best;
    qint64 bestCost = -1;
    for (int x : xs) {
        for (int y : ys) {
            const QRect r(std::clamp(x, screen.left(), std::max(screen.left(), screen.right() + 1 - w)),
                          std::clamp(y, screen.top(), std::max(screen.top(), screen.bottom() + 1 - h)), w, h);
            // Covering the crop box or the list weighs far more than covering the picture.
            const qint64 cost = 1000 * (Area(r & box) + Area(r & list)) + Area(r & picture);
            if (bestCost < 0 || cost < bestCost) {
                bestCost = cost;
                best = r.topLeft();
            }
        }
    }
    // Only the place changes: the size stays the window's own.
    Widget()->move(best);
}

void TForm7::SetVisible(bool visible)
{
    if (visible && !IsShowing())
        PlaceBesidePicture();
    TForm::SetVisible(visible);
}

void TForm7::FormShow(TObject *)
{
    StringGrid1->SetCell(1, 0, QStringLiteral("打开的文件名(点击进行排序)"));
    StringGrid1->SetCell(2, 0, QStringLiteral("文件所在的文件夹"));
}

// ---------------------------------------------------------------------------------------------
// The list

void TForm7::Button1Click(TObject *)
{
    if (!OpenDialog1->Execute())
        return;
    const QStringList files = OpenDialog1->Files;
    try {
        const int n = static_cast<int>(files.size());
        if (StringGrid1->RowCount() < n + 1)
            StringGrid1->SetRowCount(n + 1);
        for (int i = 0; i < n; ++i) {
            const QString &path = files[i];
            const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
            // The folder keeps its trailing separator: the picture is folder + name.
            StringGrid1->SetRow(i + 1, {QString::number(i + 1), path.mid(slash + 1), path.left(slash + 1)});
        }
        if (StringGrid1->RowCount() > n + 1)
            StringGrid1->SetRowCount(n + 1);
    } catch (const std::exception &) {
        ShowMessage(QStringLiteral("打开文件失败!"));
        return;
    }
    Button2Click(Button2);
}

void TForm7::Button2Click(TObject *)
{
    SortGridByColumn(StringGrid1, 1, 0);
}

void TForm7::StringGrid1MouseUp(TObject *, TMouseButton, TShiftState, int x, int y)
{
    SortByTitleAt(StringGrid1, x, y);
}

void TForm7::StringGrid1MouseDown(TObject *, TMouseButton button, TShiftState, int x, int y)
{
    if (button == mbRight)
        PopupRowMenu(StringGrid1, PopupMenu1, x, y, ClickedCol, ClickedRow);
}

void TForm7::N1Click(TObject *)
{
    InsertGridRow(StringGrid1, ClickedRow + 1);
}

void TForm7::N2Click(TObject *)
{
    DeleteGridRow(StringGrid1);
}

void TForm7::N3Click(TObject *)
{
    SortGridByColumn(StringGrid1, 1, 0);
}

QString TForm7::PictureOfRow(int row) const
{
    if (row < StringGrid1->FixedRows() || row >= StringGrid1->RowCount() || StringGrid1->Cell(1, row).isEmpty())
        return QString();
    return StringGrid1->Cell(2, row) + StringGrid1->Cell(1, row);
}

// ---------------------------------------------------------------------------------------------
// The batch

namespace {

// The pictures after the one loaded last, decoded while that one is cropped and saved: a large
// picture takes longer to decode than the rest of an iteration, so up to four are under way at
// once (half the picture threads).
PictureAhead &NextPictures()
{
    static PictureAhead next(std::clamp(graphics::PictureThreads() / 2, 1, 4));
    return next;
}

} // namespace

void LoadBatchPicture(const QString &path)
{
    if (path.isEmpty())
        throw Exception(QStringLiteral("列表的这一行没有图片文件."));
    // The list's next pictures, when this one is its current row's.
    QStringList next;
    const int row = Form7 ? Form7->StringGrid1->CurrentRow() : -1;
    if (Form7 && path == Form7->PictureOfRow(row))
        for (int r = row + 1; r <= row + 4; ++r)
            next << Form7->PictureOfRow(r);
    std::optional<graphics::Bitmap> ahead = NextPictures().Take(path);
    graphics::Bitmap picture;
    try {
        if (ahead) {
            picture = std::move(*ahead);
        } else {
            // Not decoded ahead (the batch's first picture): the next ones are decoded beside it.
            NextPictures().Start(next);
            picture = graphics::LoadPictureFile(path);
        }
    } catch (...) {
        NextPictures().Start(QStringList()); // the batch stops here: nothing is kept for it
        throw;
    }
    ahead.reset();
    NextPictures().Start(next);
    std::swap(*WorkBitmap, picture);
    try {
        ApplyColourOffsets();
    } catch (...) {
        std::swap(*WorkBitmap, picture);
        throw;
    }
    WorkPictureReplaced();
}

void TForm7::Button3Click(TObject *)
{
    Form1->RzPanel1->SetVisible(false);
    // A picture that cannot be loaded or shown leaves none to crop; the crop box stays hidden.
    try {
        LoadBatchPicture(PictureOfRow(StringGrid1->CurrentRow()));
        // The first picture is shown at the zoom slider's value, as every later one is.
        ZoomWorkBitmap();
    } catch (...) {
        DropWorkPicture();
        throw;
    }
    Form1->RzBitBtn4->SetEnabled(true);
    Form1->RzPanel1->SetVisible(true);
    Form1->BatchMode = -1;
}

void TForm7::Button4Click(TObject *)
{
    Close();
}

void TForm7::RequestBatchCrop()
{
    if (cropPending_)
        return;
    cropPending_ = true;
    // Queued behind everything the running handler has started; dropped with the window.
    QMetaObject::invokeMethod(
        Widget(),
        [this] {
            cropPending_ = false;
            Invoke([this] { RunBatchCrop(); });
        },
        Qt::QueuedConnection);
}

void TForm7::RunBatchCrop()
{
    if (Form1->BatchMode == 0 || !CheckBox3->Checked())
        return;
    // The crop runs as its button would; in this mode it saves at once and the save's
    // continuation asks for the next crop.
    TBitBtn *crop = Form1->RzBitBtn4;
    if (crop->OnClick)
        crop->OnClick(crop);
}

// ---------------------------------------------------------------------------------------------
// Mode boxes: at most one is ticked.

void TForm7::CheckBox1Click(TObject *)
{
    if (!CheckBox1->Checked())
        return;
    CheckBox2->SetChecked(false);
    CheckBox3->SetChecked(false);
}

void TForm7::CheckBox2Click(TObject *)
{
    if (!CheckBox2->Checked())
        return;
    CheckBox1->SetChecked(false);
    CheckBox3->SetChecked(false);
}

void TForm7::CheckBox3Click(TObject *)
{
    if (!CheckBox3->Checked())
        return;
    CheckBox1->SetChecked(false);
    CheckBox2->SetChecked(false);
}
