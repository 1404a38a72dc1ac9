// Small V4L2 queries the device core and the device list share, and the wait that keeps the
// interface painting.
#include "V4l2Queries.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cstring>
#include <thread>

namespace capture {

QString FixedText(const uint8_t *text, size_t size)
{
    const char *p = reinterpret_cast<const char *>(text);
    // strnlen stops at the first NUL or at `size`, so a field that fills its whole buffer without
    // a terminating NUL still ends at the buffer's end.
    return QString::fromUtf8(p, static_cast<qsizetype>(strnlen(p, size))).trimmed();
}

quint32 CaptureCaps(const v4l2_capability &cap)
{
    // With V4L2_CAP_DEVICE_CAPS set, `capabilities` describes the whole physical device and
    // `device_caps` only the opened node; without it, `capabilities` is all the driver fills in.
    return (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
}

bool CapturesVideo(quint32 caps)
{
    const quint32 excluded = V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_VIDEO_M2M | V4L2_CAP_VIDEO_M2M_MPLANE |
                             V4L2_CAP_VIDEO_OUTPUT_MPLANE;
    // All three conditions must hold: a node with capture and streaming that also reports
    // memory-to-memory or an output bit is rejected.
    return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING) && !(caps & excluded);
}

bool OnInterfaceThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

void KeepInterfaceGoing(int ms)
{
    if (OnInterfaceThread()) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        // Paint and timer events run during the wait, but clicks and key presses are held back
        // until it ends, so the wait starts no new work from the user.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        // Off the interface thread there is no event loop to serve, so the thread just blocks.
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

} // namespace capture
