// The extended window style of a control, read and set by index.
#pragma once

namespace vcl {
class TControl;
}

namespace win32 {

constexpr int GWL_EXSTYLE = -20;
constexpr long WS_EX_TOOLWINDOW = 0x80;

// The extended window style of a control's window. It is kept with the control only: Qt child
// widgets have no such style, so it does not change how the control is drawn.
long GetWindowLong(vcl::TControl *control, int index);
// Replaces the value and returns the previous one; other indexes are ignored (0).
long SetWindowLong(vcl::TControl *control, int index, long value);

} // namespace win32
