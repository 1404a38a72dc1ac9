#pragma once

#include "vcl/Controls.h"

#include <QString>

// Creates a control owned by a form, places it at its design bounds and puts it into its parent.
template <class T>
T *MakeControl(vcl::TComponent *owner, vcl::TWinControl *parent, const char *name, int left, int top,
               int width, int height)
{
    T *c = new T(owner);
    c->Name = QString::fromLatin1(name);
    c->SetBounds(left, top, width, height);
    c->SetParent(parent);
    return c;
}

// The design frame of a window of the photo station: caption, border, client size at the design
// resolution of 120 pixels per inch, stay-on-top.
void SetupWindow(vcl::TForm *form, const char *name, const QString &caption, vcl::TBorderStyle border,
                 int clientWidth, int clientHeight, bool stayOnTop, int left = 0, int top = 0);

// Sets a font from its pixel height at the design resolution of 120 pixels per inch.
void SetDesignFontHeight(vcl::TFont &font, int pixels);

// Centres a window on the screen once, when it is created.
void CentreWindow(vcl::TForm *form);
