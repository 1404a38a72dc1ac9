// Design frame of the photo station's windows: caption, border, size and fonts at 120 dpi.
#pragma once

#include "vcl/Controls.h"

#include <QString>

// The design frame of a window of the photo station: caption, border, client size at the design
// resolution of 120 pixels per inch, stay-on-top.
void SetupWindow(vcl::TForm *form, const char *name, const QString &caption, vcl::TBorderStyle border,
                 int clientWidth, int clientHeight, bool stayOnTop, int left = 0, int top = 0);

// Sets a font from its pixel height at the design resolution of 120 pixels per inch.
void SetDesignFontHeight(vcl::TFont &font, int pixels);

// Centres a window on the screen once, when it is created.
void CentreWindow(vcl::TForm *form);
