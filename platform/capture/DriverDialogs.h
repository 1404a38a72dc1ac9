// The capture driver's dialogs: frame size (format) and picture controls (source).
#pragma once

#include "CaptureDevice.h"

class QWidget;

namespace capture {

// Modal dialog of the device's frame sizes ("FormatDialog"). OK sets the chosen size and gives
// true; when the device refuses (another program streams from it) a note says so and the dialog
// stays open. Cancel gives false.
bool RunFormatDialog(QWidget *parent, CaptureDevice &device);

// Modal dialog of the device's controls ("SourceDialog"), each applied as soon as it changes.
// OK gives true; Cancel puts back the values the dialog found and gives false.
bool RunSourceDialog(QWidget *parent, CaptureDevice &device);

} // namespace capture
