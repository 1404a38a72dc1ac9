// The colour window "照片颜色设置" (TForm11): three offset sliders with a live preview.
#include "ColourWindow.h"

#include "PictureRoutines.h"
#include "MainWindow.h"
#include "ColourOffsets.h"

using namespace vcl;

// Null until the form is assigned; ApplyColourOffsets does nothing while it is null.
TForm11 *Form11 = nullptr;
// Made in FormCreate with the form as owner, and cleared by the form's destructor.
TProgressBar *RGBProgressBar = nullptr;

namespace {

// The in-place offset reports to a progress bar (none: nothing is reported).
class BarProgress : public OffsetProgress {
public:
    // Keeps the bar without owning it. SetMax becomes a range from 0, so a maximum of 479 gives
    // 0..479.
    explicit BarProgress(TProgressBar *bar) : bar_(bar) {}
    void SetMax(int max) override
    {
        if (bar_)
            bar_->SetRange(0, max);
    }
    void SetPosition(int position) override
    {
        if (bar_)
            bar_->SetPosition(position);
    }
    void SetVisible(bool visible) override
    {
        if (bar_)
            bar_->SetVisible(visible);
    }

private:
    TProgressBar *bar_;
};

// Only positive offsets need a sign added: 25 shows "+25", 0 shows "0", and -10 already carries
// its minus.
QString OffsetText(int offset)
{
    return offset > 0 ? QStringLiteral("+%1").arg(offset) : QString::number(offset);
}

// Shows the changed WorkBitmap in the main view the way the view showed it: 1:1 when the view
// has the picture's size, else at the zoom slider's percentage. What is shown is what a crop takes.
void RefreshMainView()
{
    TImage *view = Form1->Image1;
    if (view->Width() == WorkBitmap->Width() && view->Height() == WorkBitmap->Height())
        view->SetPicture(PictureOf(graphics::Bitmap(*WorkBitmap)));
    else
        ZoomWorkBitmap();
}

} // namespace

TForm11::TForm11(TComponent *owner) : TForm(owner)
{
    SetupWindow(this, "Form11", QStringLiteral("照片颜色设置"), bsDialog, 526, 652, true);
    ScrollBox1 = MakeControl<TScrollBox>(this, this, "ScrollBox1", 0, 0, 448, 384);
    Image1 = MakeControl<TImage>(this, ScrollBox1, "Image1", 0, 0, 0, 0);
    GroupBoxRGBChange = MakeControl<TGroupBox>(this, this, "GroupBoxRGBChange", 0, 388, 448, 240);
    GroupBoxRGBChange->SetCaption(QStringLiteral("RGB调整："));
    // Parallel arrays in red, green, blue order; the loop writes each new control through the
    // pointer to its member.
    const char *captions[3] = {"红：", "绿：", "蓝：" };
    TLabel **caps[3] = {&LabelRed, &LabelGreen, &LabelBlue};
    TLabel **values[3] = {&LabelRedValue, &LabelGreenValue, &LabelBlueValue};
    TTrackBar **bars[3] = {&TrackBarRed, &TrackBarGreen, &TrackBarBlue};
    const char *capNames[3] = {"LabelRed", "LabelGreen", "LabelBlue"};
    const char *valueNames[3] = {"LabelRedValue", "LabelGreenValue", "LabelBlueValue"};
    const char *barNames[3] = {"TrackBarRed", "TrackBarGreen", "TrackBarBlue"};
    for (int i = 0; i < 3; ++i) {
        // The rows are 50 pixels apart, starting at 24 (24, 74, 124), and each row's labels sit 8
        // pixels below its slider's top.
        const int y = 24 + i * 50;
        *caps[i] = MakeControl<TLabel>(this, GroupBoxRGBChange, capNames[i], 8, y + 8, 30, 20);
        (*caps[i])->SetCaption(QString::fromUtf8(captions[i]));
        *values[i] = MakeControl<TLabel>(this, GroupBoxRGBChange, valueNames[i], 40, y + 8, 40, 20);
        (*values[i])->SetCaption(QStringLiteral("0"));
        *bars[i] = MakeControl<TTrackBar>(this, GroupBoxRGBChange, barNames[i], 84, y, 356, 40);
        (*bars[i])->SetRange(-255, 255);
        (*bars[i])->SetPosition(0);
        (*bars[i])->SetFrequency(10);
    }
    // ApplyColourOffsets passes its state as the enabled flag for later pictures.
    CheckBox1 = MakeControl<TCheckBox>(this, GroupBoxRGBChange, "CheckBox1", 8, 176, 250, 22);
    CheckBox1->SetCaption(QStringLiteral("应用到全部设置当中"));
    ButtonOKRGBChange = MakeControl<TButton>(this, GroupBoxRGBChange, "ButtonOKRGBChange", 260, 200, 80, 30);
    ButtonOKRGBChange->SetCaption(QStringLiteral("确定"));
    ButtonCancel = MakeControl<TButton>(this, GroupBoxRGBChange, "ButtonCancel", 350, 200, 80, 30);
    ButtonCancel->SetCaption(QStringLiteral("取消"));
    Label1 = MakeControl<TLabel>(this, this, "Label1", 462, 4, 56, 624);
    SetDesignFontHeight(Label1->Font(), 18);
    Label1->SetCaption(QStringLiteral(
        "如如\r果果\r图想\r像使\r发每\r黄次\r,    照\r可相\r调都\r蓝有\r后效\r面请\r的把\r滑应\r动用\r条到\r.   全\r    部\r    前\r    打\r    勾\r    ."));
    StatusBar1 = MakeControl<TPanel>(this, this, "StatusBar1", 0, 633, 526, 19);
    StatusBar1->SetAlign(alBottom);

    OnCreate = [this](TObject *s) { FormCreate(s); };
    OnShow = [this](TObject *s) { FormShow(s); };
    // All three slider changes lead to the same ShowOffsets, which reads all three positions.
    TrackBarRed->OnChange = [this](TObject *s) { TrackBarRedChange(s); };
    TrackBarGreen->OnChange = [this](TObject *s) { TrackBarGreenChange(s); };
    TrackBarBlue->OnChange = [this](TObject *s) { TrackBarBlueChange(s); };
    ButtonOKRGBChange->OnClick = [this](TObject *s) { ButtonOKRGBChangeClick(s); };
    ButtonCancel->OnClick = [this](TObject *s) { ButtonCancelClick(s); };
    ScaleFromDesign(120);
}

// A bar with another owner is left in the global, since this form does not destroy it; clearing
// the owned one stops ApplyColourOffsets from reaching a freed bar.
TForm11::~TForm11()
{
    // The bar goes with the form.
    if (RGBProgressBar && RGBProgressBar->Owner() == this)
        RGBProgressBar = nullptr;
}

void TForm11::FormCreate(TObject *)
{
    CentreWindow(this);
    // Each FormCreate makes a new bar owned by the form and replaces the global pointer.
    RGBProgressBar = new TProgressBar(this);
    RGBProgressBar->SetParent(StatusBar1);
    RGBProgressBar->SetVisible(true);
    // Pinned 400 pixels wide against the right edge, 2 pixels inside the top and bottom; at the
    // design width of 526 its left edge is 126.
    RGBProgressBar->SetBounds(StatusBar1->Width() - 400, 2, 400, StatusBar1->Height() - 4);
}

void TForm11::FormShow(TObject *)
{
    // The preview shows the offsets that stand on the sliders.
    ShowOffsets();
}

void TForm11::TrackBarRedChange(TObject *)
{
    ShowOffsets();
}

void TForm11::TrackBarGreenChange(TObject *)
{
    ShowOffsets();
}

void TForm11::TrackBarBlueChange(TObject *)
{
    ShowOffsets();
}

void TForm11::ShowOffsets()
{
    const int red = TrackBarRed->Position(), green = TrackBarGreen->Position(), blue = TrackBarBlue->Position();
    LabelRedValue->SetCaption(OffsetText(red));
    LabelGreenValue->SetCaption(OffsetText(green));
    LabelBlueValue->SetCaption(OffsetText(blue));

    // Without a work picture the preview is released rather than kept at a stale size.
    if (!WorkBitmap || WorkBitmap->Empty()) {
        preview_.reset();
    } else {
        // A new preview is allocated only when the size or format differs; otherwise the existing
        // one is reused and each pixel's three channel bytes are written again.
        if (!preview_ || preview_->Width() != WorkBitmap->Width() || preview_->Height() != WorkBitmap->Height() ||
            preview_->Format() != WorkBitmap->Format())
            preview_ = std::make_shared<graphics::Bitmap>(WorkBitmap->Width(), WorkBitmap->Height(),
                                                          WorkBitmap->Format());
        // Always from the unchanged WorkBitmap: the preview never accumulates.
        OffsetBitmapRGB(*WorkBitmap, *preview_, red, green, blue);
    }
    // A new picture object over the same pixels, so nothing shows a cached copy.
    const QImage picture = SharedPicture(preview_);
    Image1->SetBounds(Image1->Left(), Image1->Top(), picture.width(), picture.height());
    Image1->SetPicture(picture);
}

void TForm11::ButtonOKRGBChangeClick(TObject *)
{
    // The window closes on success and on failure alike; the exception is rethrown after Close, so
    // the caller still sees it.
    try {
        // The OK path passes true for enabled, so the offsets apply now whatever CheckBox1 says.
        if (WorkBitmap && !WorkBitmap->Empty()) {
            BarProgress bar(RGBProgressBar);
            // Changes WorkBitmap itself; the preview stays a separate bitmap and plays no part
            // here.
            ApplyStoredOffsets(*WorkBitmap, true, TrackBarRed->Position(), TrackBarGreen->Position(),
                               TrackBarBlue->Position(), &bar);
            // Runs only after the offsets are applied, so the main view shows the changed pixels.
            RefreshMainView();
        }
    } catch (...) {
        Close();
        throw;
    }
    Close();
}

// Only closes: the sliders offset only the separate preview, so WorkBitmap is still unchanged.
void TForm11::ButtonCancelClick(TObject *)
{
    Close();
}

// Reads the sliders and CheckBox1 of the existing form, so it does nothing before Form11 is set; a
// null RGBProgressBar only silences the progress.
void ApplyColourOffsets()
{
    if (!Form11 || !WorkBitmap)
        return;
    BarProgress bar(RGBProgressBar);
    ApplyStoredOffsets(*WorkBitmap, Form11->CheckBox1->Checked(), Form11->TrackBarRed->Position(),
                       Form11->TrackBarGreen->Position(), Form11->TrackBarBlue->Position(), &bar);
}
