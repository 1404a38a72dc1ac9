// Design fonts of the sheet printer's windows.
#include "FormDesign.h"

void SetDesignFont(vcl::TControl *control, const QString &face, int pixels)
{
    vcl::TFont &font = control->Font();
    font.SetName(face);
    font.SetPixelsPerInch(96);
    font.SetHeight(pixels);
}
