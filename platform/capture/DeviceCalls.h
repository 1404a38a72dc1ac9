// The table of calls through which the capture layer reaches video devices, and the table in use.
#pragma once

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <poll.h>

namespace capture {

// Every way the capture layer touches a device. The programs fill it with libv4l2 (which converts
// the camera's own formats to BGR24); tests, and a program that asks for it, fill it with a
// simulated device that speaks the same protocol.
struct DeviceCalls {
    // Paths of the candidate device nodes (/dev/video*), in any order.
    std::function<QStringList()> nodes;
    std::function<int(const char *path, int flags)> open;
    std::function<int(int fd)> close;
    std::function<int(int fd, unsigned long request, void *arg)> ioctl;
    std::function<void *(void *start, size_t length, int prot, int flags, int fd, int64_t offset)> mmap;
    std::function<int(void *start, size_t length)> munmap;
    std::function<int(pollfd *fds, nfds_t count, int timeoutMs)> poll;
};

// The table over libv4l2 and the nodes of `folder`.
DeviceCalls V4l2Calls(const QString &folder = QStringLiteral("/dev"));

// The table in use: the one installed by SetDeviceCalls, else V4l2Calls().
const DeviceCalls &Devices();
// Installs a table (tests, a program's simulated camera); nullptr goes back to the default. The caller keeps it alive.
void SetDeviceCalls(const DeviceCalls *calls);

// An ioctl through the table, repeated while it is interrupted by a signal.
int Xioctl(const DeviceCalls &calls, int fd, unsigned long request, void *arg);

} // namespace capture
