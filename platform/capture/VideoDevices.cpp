// The names of the video input devices, and a replacement device list for tests.
#include "VideoDevices.h"

#include "CaptureDevice.h"
#include "SimulatedCamera.h"

#include <memory>

namespace capture {

namespace {
// Owns the simulated cameras while a replacement is active; their calls are registered through
// SetDeviceCalls, so the registration must be cleared before this is reset.
std::unique_ptr<SimulatedCamera> g_override;
} // namespace

QStringList VideoInputDeviceNames()
{
    QStringList names;
    for (const DeviceInfo &d : EnumerateDevices())
        names << d.card;
    return names;
}

int CaptureDriverCount()
{
    return static_cast<int>(KnownDevices().size());
}

void SetVideoInputDevicesOverride(const QStringList *names)
{
    // Unhooks the device calls before the old simulation is destroyed, so nothing points into
    // freed calls.
    SetDeviceCalls(nullptr);
    g_override.reset();
    if (!names)
        return;
    g_override = std::make_unique<SimulatedCamera>();
    for (int i = 0; i < names->size(); ++i)
        g_override->AddCamera(QStringLiteral("/dev/video%1").arg(i), names->at(i));
    SetDeviceCalls(&g_override->Calls());
}

SimulatedCamera *VideoInputDevicesOverride()
{
    return g_override.get();
}

} // namespace capture
