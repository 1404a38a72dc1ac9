// The batch crop window "批量裁剪" (TForm7): a list of picture files cropped one after another.
#include "BatchCropWindow.h"

using namespace vcl;

TForm7 *Form7 = nullptr;

TForm7::TForm7(TComponent *owner) : TForm(owner)
{
    SetupWindow(this, "Form7", QStringLiteral("批量裁剪"), bsDialog, 695, 338, true);
    StringGrid1 = MakeControl<TStringGrid>(this, this, "StringGrid1", 0, 0, 585, 284);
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
    Button4->OnClick = [this](TObject *) { Close(); };
    CheckBox1 = MakeControl<TCheckBox>(this, this, "CheckBox1", 8, 288, 150, 22);
    CheckBox1->SetCaption(QStringLiteral("只在选景时参与"));
    CheckBox1->SetChecked(true);
    CheckBox2 = MakeControl<TCheckBox>(this, this, "CheckBox2", 160, 288, 100, 22);
    CheckBox2->SetCaption(QStringLiteral("全程参与"));
    CheckBox3 = MakeControl<TCheckBox>(this, this, "CheckBox3", 262, 288, 425, 22);
    CheckBox3->SetCaption(QStringLiteral("全自动（由于照片大小存在差异所以不建议用此方法）"));
    ProgressBar1 = MakeControl<TProgressBar>(this, this, "ProgressBar1", 0, 313, 695, 25);
    ProgressBar1->SetAlign(alBottom);
    OnCreate = [this](TObject *s) { FormCreate(s); };
    ScaleFromDesign(120);
}

void TForm7::FormCreate(TObject *)
{
    CentreWindow(this);
}
