// The capture control TVideoCap.
#pragma once

#include "vcl/StdCtrls.h"

// The capture control: a black area that shows the live picture of a capture driver.
class TVideoCap : public vcl::TPanel {
public:
    explicit TVideoCap(vcl::TComponent *owner);
    ~TVideoCap() override;

    int DriverIndex() const { return driverIndex_; }
    // An index without a driver leaves the control with none.
    void SetDriverIndex(int index);
    bool DriverOpen() const { return driverOpen_; }
    // Opening raises an exception when no driver is selected or it cannot be connected.
    void SetDriverOpen(bool open);
    bool VideoPreview() const { return preview_; }
    void SetVideoPreview(bool preview);

private:
    int driverIndex_ = -1;
    bool driverOpen_ = false;
    bool preview_ = false;
};
