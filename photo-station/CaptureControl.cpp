// The capture control TVideoCap: the area that shows a capture driver's live picture.
#include "CaptureControl.h"

#include "capture/VideoDevices.h"

TVideoCap::TVideoCap(vcl::TComponent *owner) : vcl::TPanel(owner)
{
    SetColor(Qt::black);
    SetBevelOuter(vcl::bvNone);
}

TVideoCap::~TVideoCap() = default;

void TVideoCap::SetDriverIndex(int index)
{
    driverIndex_ = (index >= 0 && index < capture::CaptureDriverCount()) ? index : -1;
}

void TVideoCap::SetDriverOpen(bool open)
{
    if (!open) {
        driverOpen_ = false;
        preview_ = false;
        return;
    }
    if (driverIndex_ < 0)
        throw vcl::Exception(QStringLiteral("No capture driver selected"));
    // Streaming from a driver comes with the camera back end; until then none can be connected.
    throw vcl::Exception(QStringLiteral("The capture driver cannot be connected"));
}

void TVideoCap::SetVideoPreview(bool preview)
{
    if (preview && !driverOpen_)
        throw vcl::Exception(QStringLiteral("No capture driver connected"));
    preview_ = preview;
}
