// Adapts the main window once to the size of the primary screen.
#include "MainWindow.h"

#include "vcl/Screen.h"

#include <cmath>

using namespace vcl;

// Both stay 0 until ComputeScreenScale runs, so the first adaptation never finds a match with the
// design size.
int DesignWidth = 0;
int DesignHeight = 0;

namespace {
// Rounds to the nearest integer in the current rounding mode, which by default sends ties to the
// even value: 2.5 gives 2.
int Round(long double v)
{
    return static_cast<int>(std::nearbyint(static_cast<double>(v)));
}
} // namespace

// The bounds are recorded before any are set, then set again in the same tree order. The records
// are freed on both paths, and an error is thrown again with a prefixed message.
void TForm1::AdaptToScreen()
{
    BoundsList list;
    try {
        // Without a screen there is nothing to adapt to.
        if (ScreenWidth() <= 0 || ScreenHeight() <= 0)
            throw Exception(QStringLiteral("屏幕尺寸无效"));
        if (!(ScreenWidth() == DesignWidth && ScreenHeight() == DesignHeight)) {
            ComputeScreenScale();
            ScaleFormFonts();
            CollectControlBounds(this, list);
            int index = 0;
            ApplyControlBounds(this, this, list, index);
        }
    } catch (const std::exception &e) {
        FreeBoundsList(list);
        const auto *ve = dynamic_cast<const Exception *>(&e);
        throw Exception(QStringLiteral("进行屏幕分辨率自适应调整时出现错误") +
                        (ve ? ve->Message() : QString::fromLocal8Bit(e.what())));
    }
    FreeBoundsList(list);
}

void TForm1::ComputeScreenScale()
{
    const long double w = ScreenWidth();
    const long double h = ScreenHeight();
    // Without a screen there is nothing to adapt to.
    if (w <= 0 || h <= 0)
        throw Exception(QStringLiteral("屏幕尺寸无效"));
    Scaled = false;
    DesignWidth = 1680;
    // For a 1920*1080 screen, DesignHeight = round(1080/1920*1680) = 945, so sy = sx ≈ 1.143. For
    // 1024*768 it is 1260, giving sx ≈ 0.610, and the extra ×1.3 for narrow screens makes it ≈
    // 0.792.
    DesignHeight = Round(h / w * 1680);
    long double sy = h / DesignHeight;
    long double sx = w / DesignWidth;
    if (w < 1280) {
        sy *= 1.3L;
        sx *= 1.3L;
    }
    ScaleY = static_cast<double>(sy);
    ScaleX = static_cast<double>(sx);
    // The smaller of the two scales, so text never grows faster than either direction.
    FontFactor = ScaleY >= ScaleX ? ScaleX : ScaleY;
}

void TForm1::ScaleFormFonts()
{
    for (int i = ComponentCount() - 1; i >= 0; --i) {
        TComponent *c = Components(i);
        if (!HasPublishedProperty(c, QStringLiteral("FONT")))
            continue;
        TFont *font = GetFontProperty(c, QStringLiteral("FONT"));
        if (!font)
            continue;
        const int newSize = static_cast<int>(std::nearbyint(font->Size() * FontFactor));
        // Screens up to 1280 wide also get fonts at 60 pixels per inch.
        if (ScreenWidth() <= 1280)
            font->SetPixelsPerInch(60);
        font->SetSize(newSize);
    }
}

bool HasPublishedProperty(TComponent *component, const QString &name)
{
    auto *control = dynamic_cast<TControl *>(component);
    // True only for controls that have a font, with the name compared without case, so "FONT"
    // matches.
    return control && control->HasFont() && name.compare(QStringLiteral("font"), Qt::CaseInsensitive) == 0;
}

TFont *GetFontProperty(TComponent *component, const QString &name)
{
    if (!HasPublishedProperty(component, name))
        return nullptr;
    return &static_cast<TControl *>(component)->Font();
}

void CollectControlBounds(TControl *control, BoundsList &list)
{
    const QRect r = control->BoundsRect();
    // Depth-first, with the parent before its children. Right and bottom are left plus width and
    // top plus height.
    list.push_back(new BoundsRecord{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()});
    if (control->IsWindowed()) {
        auto *w = static_cast<TWinControl *>(control);
        for (int i = 0; i < w->ControlCount(); ++i)
            CollectControlBounds(w->Controls(i), list);
    }
}

void ApplyControlBounds(TForm1 *form, TControl *control, BoundsList &list, int &index)
{
    // Client-aligned controls are not moved, but the index still advances, so each record stays
    // with the control it came from.
    if (control->Align() != alClient) {
        if (index < 0 || index >= static_cast<int>(list.size()))
            throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
        const BoundsRecord &b = *list[static_cast<size_t>(index)];
        const int left = Round(b.Left * static_cast<long double>(form->ScaleX));
        const int top = Round(b.Top * static_cast<long double>(form->ScaleY));
        const int right = Round(b.Right * static_cast<long double>(form->ScaleX));
        const int bottom = Round(b.Bottom * static_cast<long double>(form->ScaleY));
        control->SetBounds(left, top, right - left, bottom - top);
    }
    ++index;
    if (control->IsWindowed()) {
        auto *w = static_cast<TWinControl *>(control);
        for (int i = 0; i < w->ControlCount(); ++i)
            ApplyControlBounds(form, w->Controls(i), list, index);
    }
    // This runs at every level of the recursion, so the last call decides: with RzBitBtn2 at left
    // 1015 and width 110, the window becomes 1345 wide and round(1345*16/22) = 978 high.
    const int width = form->RzBitBtn2->Left() + 3 * form->RzBitBtn2->Width();
    form->SetWidth(width);
    form->SetHeight(Round(width * 16.0L / 22.0L));
}

void FreeBoundsList(BoundsList &list)
{
    for (BoundsRecord *r : list)
        delete r;
    list.clear();
}
