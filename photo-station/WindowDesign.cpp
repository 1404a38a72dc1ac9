// Design frame of the photo station's windows: caption, border, size and fonts at 120 dpi.
#include "WindowDesign.h"

#include <cmath>

void SetupWindow(vcl::TForm *form, const char *name, const QString &caption, vcl::TBorderStyle border,
                 int clientWidth, int clientHeight, bool stayOnTop, int left, int top)
{
    form->Name = QString::fromLatin1(name);
    form->SetCaption(caption);
    form->SetBounds(left, top, clientWidth, clientHeight);
    form->SetBorderStyle(border);
    if (stayOnTop)
        form->SetFormStyle(vcl::fsStayOnTop);
}

void SetDesignFontHeight(vcl::TFont &font, int pixels)
{
    font.SetSize(static_cast<int>(std::nearbyint(pixels * 72.0 / 120.0)));
}

void CentreWindow(vcl::TForm *form)
{
    form->CentreOnScreen();
}
