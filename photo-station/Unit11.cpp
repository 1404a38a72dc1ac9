/*
 * Builds the photo colour dialog. A scroll box holds the picture. A group box holds three red,
 * green and blue rows, each a caption, a value label reading "0" and a track bar from -255 to 255
 * at 0, plus an apply-to-all check box and OK and Cancel buttons. A tall text label sits on the
 * right and a panel along the bottom. The constructor wires only Cancel (to Close), and FormCreate
 * centres the window.
 */
#include "Unit11.h"

using namespace vcl;

TForm11 *Form11 = nullptr;

TForm11::TForm11(TComponent *owner) : TForm(owner)
{
    SetupWindow(this, "Form11", QStringLiteral("照片颜色设置"), bsDialog, 526, 652, true);
    ScrollBox1 = MakeControl<TScrollBox>(this, this, "ScrollBox1", 0, 0, 448, 384);
    // Image1 is created with zero size inside ScrollBox1, and nothing here gives it a size.
    Image1 = MakeControl<TImage>(this, ScrollBox1, "Image1", 0, 0, 0, 0);
    GroupBoxRGBChange = MakeControl<TGroupBox>(this, this, "GroupBoxRGBChange", 0, 388, 448, 240);
    GroupBoxRGBChange->SetCaption(QStringLiteral("RGB调整："));
    const char *captions[3] = {"红：", "绿：", "蓝：" };
    TLabel **caps[3] = {&LabelRed, &LabelGreen, &LabelBlue};
    TLabel **values[3] = {&LabelRedValue, &LabelGreenValue, &LabelBlueValue};
    // These six arrays are walked together by index, so entry i of each belongs to the same colour
    // row.
    TTrackBar **bars[3] = {&TrackBarRed, &TrackBarGreen, &TrackBarBlue};
    const char *capNames[3] = {"LabelRed", "LabelGreen", "LabelBlue"};
    const char *valueNames[3] = {"LabelRedValue", "LabelGreenValue", "LabelBlueValue"};
    const char *barNames[3] = {"TrackBarRed", "TrackBarGreen", "TrackBarBlue"};
    for (int i = 0; i < 3; ++i) {
        // The rows sit at y 24, 74 and 124 inside the group box. Each label is 8 lower than its
        // 40-high track bar, so it lines up with the bar's middle.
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
    // At y 176, the check box sits below the last track bar, which ends at 124 + 40 = 164.
    CheckBox1 = MakeControl<TCheckBox>(this, GroupBoxRGBChange, "CheckBox1", 8, 176, 250, 22);
    CheckBox1->SetCaption(QStringLiteral("应用到全部设置当中"));
    ButtonOKRGBChange = MakeControl<TButton>(this, GroupBoxRGBChange, "ButtonOKRGBChange", 260, 200, 80, 30);
    ButtonOKRGBChange->SetCaption(QStringLiteral("确定"));
    ButtonCancel = MakeControl<TButton>(this, GroupBoxRGBChange, "ButtonCancel", 350, 200, 80, 30);
    ButtonCancel->SetCaption(QStringLiteral("取消"));
    ButtonCancel->OnClick = [this](TObject *) { Close(); };
    Label1 = MakeControl<TLabel>(this, this, "Label1", 462, 4, 56, 624);
    // Font height 18 applies in design units, before ScaleFromDesign runs.
    SetDesignFontHeight(Label1->Font(), 18);
    // Each \r starts a new line, so the text runs as short lines down the 56-wide, 624-high label.
    Label1->SetCaption(QStringLiteral(
        "如如\r果果\r图想\r像使\r发每\r黄次\r,    照\r可相\r调都\r蓝有\r后效\r面请\r的把\r滑应\r动用\r条到\r.   全\r    部\r    前\r    打\r    勾\r    ."));
    StatusBar1 = MakeControl<TPanel>(this, this, "StatusBar1", 0, 633, 526, 19);
    // The bottom panel is aligned to the bottom edge, so it stays there when the form is scaled.
    StatusBar1->SetAlign(alBottom);
    OnCreate = [this](TObject *s) { FormCreate(s); };
    ScaleFromDesign(120);
}

void TForm11::FormCreate(TObject *)
{
    CentreWindow(this);
}
