// Chinese texts for the system's error numbers and for the errors files report.
#pragma once

#include <QString>

class QFileDevice;

namespace win32 {

// The Chinese text of a system error number (errno): the common ones (no space, read-only,
// permission, not found, I/O, too many files, name too long, ...) have their own text; any other
// keeps its number.
QString SystemErrorText(int code);

// The Chinese text of the error a file last reported: its system error number is found from the
// system's text the file gives; an error that is no system error gets a text for its kind.
QString FileErrorText(const QFileDevice &file);

} // namespace win32
