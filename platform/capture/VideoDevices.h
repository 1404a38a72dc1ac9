// The names of the video input devices, and a replacement device list for tests.
#pragma once

#include <QStringList>

namespace capture {

class SimulatedCamera;

// Names of the video input devices, in device order (the names of the /dev/video* nodes that
// capture video, in numeric order).
QStringList VideoInputDeviceNames();
// Number of capture drivers (devices that can be opened for capture).
int CaptureDriverCount();

// Replaces the devices with simulated cameras of these names (/dev/video0, /dev/video1, ...);
// nullptr restores the devices of the system. Close every device before replacing them again.
void SetVideoInputDevicesOverride(const QStringList *names);
// The simulated cameras of the replacement, or nullptr when there is none.
SimulatedCamera *VideoInputDevicesOverride();

} // namespace capture
