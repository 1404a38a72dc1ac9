// Starting a program by its absolute path, detached, without a shell.
#pragma once

#include <QString>

namespace win32 {

// Starts a program by its absolute path, detached: no shell, no search path, standard streams
// on /dev/null, no inherited descriptors beyond those. Returns false when the file is missing,
// not executable, or could not be started; nothing is reported.
bool StartDetached(const QString &absolutePath);

} // namespace win32
