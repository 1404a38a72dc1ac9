#include "VideoDevices.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace capture {

namespace {
bool g_override = false;
QStringList g_names;

QStringList ScanDevices()
{
    QStringList names;
    QDir dev(QStringLiteral("/dev"));
    QStringList nodes = dev.entryList({QStringLiteral("video*")}, QDir::System | QDir::Files);
    std::sort(nodes.begin(), nodes.end(), [](const QString &a, const QString &b) {
        return a.mid(5).toInt() < b.mid(5).toInt();
    });
    for (const QString &node : nodes) {
        const QByteArray path = QFile::encodeName(dev.filePath(node));
        const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        v4l2_capability cap{};
        if (ioctl(fd, VIDIOC_QUERYCAP, &cap) == 0) {
            const unsigned caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
            if (caps & V4L2_CAP_VIDEO_CAPTURE)
                names << QString::fromUtf8(reinterpret_cast<const char *>(cap.card),
                                          static_cast<qsizetype>(strnlen(reinterpret_cast<const char *>(cap.card), sizeof cap.card)));
        }
        ::close(fd);
    }
    return names;
}
} // namespace

QStringList VideoInputDeviceNames()
{
    return g_override ? g_names : ScanDevices();
}

int CaptureDriverCount()
{
    return static_cast<int>(VideoInputDeviceNames().size());
}

void SetVideoInputDevicesOverride(const QStringList *names)
{
    g_override = names != nullptr;
    g_names = names ? *names : QStringList();
}

} // namespace capture
