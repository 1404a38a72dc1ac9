#pragma once

#include <QStringList>

namespace capture {

// Names of the video input devices, in device order (the V4L2 card names of /dev/video*
// nodes that capture video). Tests replace the list.
QStringList VideoInputDeviceNames();
// Number of capture drivers (devices that can be opened for capture).
int CaptureDriverCount();

// Replaces the device list (tests); an empty optional restores the system's.
void SetVideoInputDevicesOverride(const QStringList *names);

} // namespace capture
