// Small V4L2 queries the device core and the device list share, and the wait that keeps the
// interface painting.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <linux/videodev2.h>

namespace capture {

// A fixed-size text field of a V4L2 structure, up to its first NUL, trimmed.
QString FixedText(const uint8_t *text, size_t size);
// The capabilities of the opened node (its device caps where the driver gives them).
quint32 CaptureCaps(const v4l2_capability &cap);
// True for a node that captures video by streaming (not output, memory-to-memory or metadata).
bool CapturesVideo(quint32 caps);

bool OnInterfaceThread();
// Lets the interface paint for a moment; elsewhere, sleeps.
void KeepInterfaceGoing(int ms);

} // namespace capture
