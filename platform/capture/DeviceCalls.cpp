// The table of device calls: libv4l2's functions, and the table in use.
#include "DeviceCalls.h"

#include "CaptureDevice.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <libv4l2.h>

namespace capture {

namespace {
// The table installed by SetDeviceCalls, not owned here; while it is null, Devices() hands out the
// libv4l2 table instead. It is read and written without a lock.
const DeviceCalls *g_installed = nullptr;
} // namespace

DeviceCalls V4l2Calls(const QString &folder)
{
    DeviceCalls calls;
    // The folder is listed anew on each call, so a node that appears or goes later is seen. Both
    // system and plain files named "video*" are taken, and the name is not checked further here.
    calls.nodes = [folder] {
        QDir dir(folder);
        QStringList paths;
        for (const QString &name : dir.entryList({QStringLiteral("video*")}, QDir::System | QDir::Files))
            paths << dir.filePath(name);
        return paths;
    };
    calls.open = [](const char *path, int flags) { return v4l2_open(path, flags); };
    calls.close = [](int fd) { return v4l2_close(fd); };
    calls.ioctl = [](int fd, unsigned long request, void *arg) { return v4l2_ioctl(fd, request, arg); };
    calls.mmap = [](void *start, size_t length, int prot, int flags, int fd, int64_t offset) {
        return v4l2_mmap(start, length, prot, flags, fd, offset);
    };
    calls.munmap = [](void *start, size_t length) { return v4l2_munmap(start, length); };
    // poll goes straight to the system, not through libv4l2.
    calls.poll = [](pollfd *fds, nfds_t count, int timeoutMs) { return ::poll(fds, count, timeoutMs); };
    return calls;
}

const DeviceCalls &Devices()
{
    if (g_installed)
        return *g_installed;
    // Built once, on the first call that finds no installed table. The function-local static makes
    // that first build happen only once even across threads.
    static const DeviceCalls v4l2 = V4l2Calls();
    return v4l2;
}

void SetDeviceCalls(const DeviceCalls *calls)
{
    // Every cached device list is dropped first. KnownDevices then asks the devices of the new
    // table rather than return a list made through the old one.
    ForgetDevices(nullptr);
    g_installed = calls;
}

int Xioctl(const DeviceCalls &calls, int fd, unsigned long request, void *arg)
{
    int r;
    // Only EINTR is retried. Any other failure comes back as -1 with errno as the call left it.
    do {
        r = calls.ioctl(fd, request, arg);
    } while (r == -1 && errno == EINTR);
    return r;
}

} // namespace capture
