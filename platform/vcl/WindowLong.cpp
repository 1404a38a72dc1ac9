// The extended window style of a control, kept as a property of its widget.
#include "WindowLong.h"

#include "vcl/Controls.h"

#include <QVariant>

namespace win32 {

namespace {
const char *const kExStyle = "win32.exStyle";
}

long GetWindowLong(vcl::TControl *control, int index)
{
    if (!control || index != GWL_EXSTYLE)
        return 0;
    return long(control->Widget()->property(kExStyle).toLongLong());
}

long SetWindowLong(vcl::TControl *control, int index, long value)
{
    if (!control || index != GWL_EXSTYLE)
        return 0;
    const long previous = GetWindowLong(control, index);
    control->Widget()->setProperty(kExStyle, QVariant::fromValue(qlonglong(value)));
    return previous;
}

} // namespace win32
