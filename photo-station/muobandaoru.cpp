/*
 * Constructs the import dialog at a fixed position, not stay-on-top, wires Button2 to close it,
 * and defines the global pointer excelopen.
 */
#include "muobandaoru.h"

using namespace vcl;

Texcelopen *excelopen = nullptr;

Texcelopen::Texcelopen(TComponent *owner) : TForm(owner)
{
    SetupWindow(this, "excelopen", QStringLiteral("导入信息表"), bsDialog, 736, 434, false, 388, 218);
    SetDesignFontHeight(Font(), 13);
    Button2 = MakeControl<TButton>(this, this, "Button2", 620, 390, 90, 30);
    Button2->SetCaption(QStringLiteral("取消"));
    Button2->OnClick = [this](TObject *) { Close(); };
    ScaleFromDesign(120);
}
