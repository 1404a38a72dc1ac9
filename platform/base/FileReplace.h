// Replacing what a name in a folder holds with new bytes, through a temporary file.
#pragma once

#include <QByteArray>
#include <QString>

namespace win32 {

// Writes the bytes to a new file in the folder of the path and renames it over the name once it
// is complete. The name itself is replaced, whatever it held (a file, a link, a pipe): a link's
// target is never written, nothing outside the folder is touched. An existing regular file must be
// writable and its mode is kept; a new file gets mode 0666 less the umask. A folder at the name is
// not replaced. On failure the name keeps what it held, no temporary file stays, and the reason
// is given in error.
bool ReplaceFileAtName(const QString &path, const QByteArray &bytes, QString &error);

// Removes the temporary files that ReplaceFileAtName leaves in a folder when the process is
// killed mid-way: regular files directly in the folder, named exactly as it names them (".tmp-"
// and 1 to 13 lower-case base-36 digits), last modified before this process started. Links,
// folders and every other name are left alone. Returns how many were removed.
int RemoveStaleReplaceFiles(const QString &folder);

} // namespace win32
