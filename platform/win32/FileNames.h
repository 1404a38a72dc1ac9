// File names: paths joined, names safe to create, names found in a folder without case.
#pragma once

#include <QString>

namespace win32 {

// Joins a folder and a file name with "/" unless the folder is empty or already ends with "/".
QString JoinPath(const QString &folder, const QString &name);

// True when the name is one plain file name that is safe to create: not empty, not "." or "..",
// no "/", "\", NUL, control characters or any of < > : " | ? *, at most 255 bytes in UTF-8.
bool IsValidFileName(const QString &name);

// What a name lookup takes: any entry, a regular file only, or a folder only (links followed).
enum class EntryKind { Any, File, Folder };

// Finds a file name in a folder without regard to case: the exact name first, else the only
// case-insensitive match, else the first match in byte order. Entries of another kind are passed
// over, so that a folder named like a photo does not hide the photo. Returns the full path or "".
QString FindFileNoCase(const QString &folder, const QString &name, EntryKind kind = EntryKind::Any);

// True when anything (file or folder) exists at the path, as a file search for any attributes.
bool AnyFileExists(const QString &path);

} // namespace win32
