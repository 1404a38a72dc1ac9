// Helpers of the camera tests: another program's hold on a simulated camera, colour tolerance.
#pragma once

#include "capture/SimulatedCamera.h"

#include <QApplication>
#include <QColor>
#include <QDialog>
#include <QImage>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <fcntl.h>
#include <linux/videodev2.h>

namespace testsupport {

// Another program takes the camera's buffers (as when it streams); returns its handle.
inline int HoldElsewhere(capture::SimulatedCamera &camera, const char *path)
{
    const capture::DeviceCalls &calls = camera.Calls();
    const int fd = calls.open(path, O_RDWR | O_NONBLOCK);
    v4l2_requestbuffers req{};
    req.count = 2;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    calls.ioctl(fd, VIDIOC_REQBUFS, &req);
    return fd;
}

// Colours within `tolerance` on each channel (a camera's YUV or JPEG round trip moves them a little).
inline bool Near(QRgb a, QRgb b, int tolerance = 12)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Runs `act` on the modal dialog called `name` once it is open; `opened` tells whether it was.
inline void WhenDialogOpens(const QString &name, std::function<void(QDialog *)> act, bool *opened, int tries = 300)
{
    QTimer::singleShot(5, [=] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (dialog && dialog->objectName() == name) {
            *opened = true;
            act(dialog);
        } else if (tries > 0) {
            WhenDialogOpens(name, act, opened, tries - 1);
        }
    });
}

} // namespace testsupport
