// Design fonts of the sheet printer's windows.
#pragma once

#include "vcl/Controls.h"

#include <QString>

// Gives a control the design font: a face name and its pixel height at 96 pixels per inch.
void SetDesignFont(vcl::TControl *control, const QString &face, int pixels);
