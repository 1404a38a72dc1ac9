// The list of video devices: each node asked on a thread of its own, the list kept until the
// nodes change.
#pragma once

#include "DeviceCalls.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace capture {

// One device that captures video.
struct DeviceInfo {
    QString path;
    QString card;    // the device's name
    QString driver;
    quint32 version = 0;
};

// How long a device may take to answer when the devices are listed.
constexpr int kDeviceAnswerMs = 1000;

// The nodes of the table that capture video (not output, memory-to-memory or metadata nodes),
// in the numeric order of their names: video2 before video10. Each node is asked on a thread of
// its own; a node that does not answer within kDeviceAnswerMs is left out and its name goes to
// `skipped`. On the user-interface thread the wait keeps the interface painting.
std::vector<DeviceInfo> EnumerateDevices(const DeviceCalls &calls = Devices(), QStringList *skipped = nullptr);
// The list EnumerateDevices last made for the table (made now when there is none), so that a
// connect does not ask every device again.
std::vector<DeviceInfo> KnownDevices(const DeviceCalls &calls = Devices());
// Forgets the lists made for the table (its devices changed or it goes away).
void ForgetDevices(const DeviceCalls *calls);

} // namespace capture
