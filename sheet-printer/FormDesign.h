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

// Gives a control the design font: a face name and its pixel height at 96 pixels per inch.
void SetDesignFont(vcl::TControl *control, const QString &face, int pixels);
