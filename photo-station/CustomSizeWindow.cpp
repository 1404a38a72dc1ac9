// The custom size window "自定义照片设置" (TForm13): photo width, height, dpi and size limit.
#include "CustomSizeWindow.h"

#include "MainWindow.h"
#include "MainWindowCrop.h"

#include "graphics/Bitmap.h"
#include "vcl/Ui.h"

using namespace vcl;

// Lets the operator set the crop box's width and height, the photo dpi and the photo size limit.
// Each show copies the crop panel's current size into the width and height boxes. The OK button
// checks both boxes against the side bounds and the pixel budget, then passes them to
// SetCropBoxSize and closes. The dpi and limit boxes check themselves on every change and fall
// back to 381 and 60, and SizeLimitBytes turns the limit box into bytes.
TForm13 *Form13 = nullptr;

TForm13::TForm13(TComponent *owner) : TForm(owner)
{
    SetupWindow(this, "Form13", QStringLiteral("自定义照片设置"), bsDialog, 213, 206, true);
    const char *captions[4] = {"照片宽:", "照片长:", "dpi:", "照片小于:"};
    TLabel **labels[4] = {&Label1, &Label2, &Label3, &Label4};
    TSpinEdit **spins[4] = {&SpinEdit1, &SpinEdit2, &SpinEdit3, &SpinEdit4};
    const char *labelNames[4] = {"Label1", "Label2", "Label3", "Label4"};
    const char *spinNames[4] = {"SpinEdit1", "SpinEdit2", "SpinEdit3", "SpinEdit4"};
    // The four rows stand 36 design pixels apart. Row 3, the limit, has its label at top 121 and
    // its box at 118, which is why the KB label sits at 14 + 3 * 36.
    for (int i = 0; i < 4; ++i) {
        *labels[i] = MakeControl<TLabel>(this, this, labelNames[i], 8, 13 + i * 36, 72, 22);
        (*labels[i])->SetCaption(QString::fromUtf8(captions[i]));
        *spins[i] = MakeControl<TSpinEdit>(this, this, spinNames[i], 82, 10 + i * 36, 90, 26);
        (*spins[i])->SetValue(0);
    }
    SpinEdit3->SetValue(381);
    SpinEdit4->SetValue(60);
    Label5 = MakeControl<TLabel>(this, this, "Label5", 176, 14 + 3 * 36, 30, 20);
    Label5->SetCaption(QStringLiteral("KB"));
    Button1 = MakeControl<TButton>(this, this, "Button1", 16, 160, 80, 30);
    Button1->SetCaption(QStringLiteral("确定"));
    Button2 = MakeControl<TButton>(this, this, "Button2", 116, 160, 80, 30);
    Button2->SetCaption(QStringLiteral("取消"));
    // Handlers are set only after the initial values, so the SetValue calls above run no change
    // rule.
    Button1->OnClick = [this](TObject *s) { Button1Click(s); };
    Button2->OnClick = [this](TObject *s) { Button2Click(s); };
    SpinEdit3->OnChange = [this](TObject *s) { SpinEdit3Change(s); };
    SpinEdit4->OnChange = [this](TObject *s) { SpinEdit4Change(s); };
    OnCreate = [this](TObject *s) { FormCreate(s); };
    OnShow = [this](TObject *s) { FormShow(s); };
    ScaleFromDesign(120);
}

void TForm13::FormCreate(TObject *)
{
    CentreWindow(this);
}

void TForm13::FormShow(TObject *)
{
    SpinEdit1->SetValue(Form1->RzPanel1->Width());
    SpinEdit2->SetValue(Form1->RzPanel1->Height());
}

void TForm13::Button1Click(TObject *)
{
    const int width = SpinEdit1->Value();
    const int height = SpinEdit2->Value();
    // Width is checked before height, and the first box out of range takes the focus.
    for (TSpinEdit *box : {SpinEdit1, SpinEdit2}) {
        const int v = box->Value();
        if (v < kMinCustomSide || v > kMaxCustomSide) {
            // The crop box stays as it was and the window stays open.
            ShowMessage(QStringLiteral("提示:\r\r    请输入1到65500之间的数值!"));
            box->SetFocus();
            return;
        }
    }
    // The crop makes a picture of the box's size: it must stay within the pixel budget.
    if (int64_t(width) * height > graphics::Bitmap::kMaxPixels) {
        ShowMessage(QStringLiteral("提示:\r\r    照片太大,宽乘长不能超过%1像素!").arg(graphics::Bitmap::kMaxPixels));
        SpinEdit1->SetFocus();
        return;
    }
    SetCropBoxSize(width, height);
    Close();
}

void TForm13::Button2Click(TObject *)
{
    Close();
}

void TForm13::SpinEdit3Change(TObject *)
{
    const int dpi = SpinEdit3->Value();
    if (dpi > 0 && dpi <= kMaxPhotoDpi)
        return;
    ShowMessage(dpi <= 0 ? QStringLiteral("提示:\r\r    请输入大于0的数值!")
                         : QStringLiteral("提示:\r\r    请输入1到65535之间的数值!"));
    // If this reset runs the change rule again, 381 lies in range and the rule returns at once.
    SpinEdit3->SetValue(381);
    SpinEdit3->SetFocus();
}

void TForm13::SpinEdit4Change(TObject *)
{
    if (SpinEdit4->Value() > 0)
        return;
    ShowMessage(QStringLiteral("提示:\r\r    请输入大于1的数值!"));
    SpinEdit4->SetValue(60);
    SpinEdit4->SetFocus();
}

int64_t TForm13::SizeLimitBytes() const
{
    // A box value of 60 gives 60000 bytes, and the 64-bit product keeps large box values from
    // wrapping.
    return static_cast<int64_t>(SpinEdit4->Value()) * 1000;
}
