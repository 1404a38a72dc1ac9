// File names: paths joined, names safe to create, names found in a folder without case.
#include "FileNames.h"

#include <QFile>
#include <QFileInfo>

#include <dirent.h>

namespace win32 {

QString JoinPath(const QString &folder, const QString &name)
{
    // JoinPath("", "a") gives "a", and JoinPath("/tmp/", "a") gives "/tmp/a".
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

bool IsValidFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // The limit counts UTF-8 bytes, not characters, so 100 characters of three bytes each (300
    // bytes) are rejected.
    if (name.toUtf8().size() > 255)
        return false;
    for (QChar c : name) {
        const ushort u = c.unicode();
        // This rejects NUL and the other control characters below 32, as well as DEL.
        if (u < 32 || u == 127)
            return false;
        switch (u) {
        case '/': case '\\': case '<': case '>': case ':': case '"': case '|': case '?': case '*':
            return false;
        default:
            break;
        }
    }
    return true;
}

namespace {

bool IsKind(const QString &path, EntryKind kind)
{
    const QFileInfo info(path);
    switch (kind) {
    case EntryKind::File: return info.isFile();
    case EntryKind::Folder: return info.isDir();
    case EntryKind::Any: break;
    }
    return info.exists();
}

} // namespace

QString FindFileNoCase(const QString &folder, const QString &name, EntryKind kind)
{
    if (!IsValidFileName(name))
        return QString();
    // An empty folder is read as the current directory, while the returned path stays relative,
    // because JoinPath("", name) gives the bare name.
    const QString dirPath = folder.isEmpty() ? QStringLiteral(".") : folder;
    const QString exact = JoinPath(folder, name);
    if (IsKind(exact, kind))
        return exact;
    // One pass over the folder's names, without a file-information object per entry: photo
    // folders hold thousands of files and a batch looks a name up for every photo.
    DIR *dir = opendir(QFile::encodeName(dirPath).constData());
    if (!dir)
        return QString();
    QByteArray best;
    while (const dirent *entry = readdir(dir)) {
        const char *raw = entry->d_name;
        // Skips the "." and ".." entries.
        if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0')))
            continue;
        const QByteArray bytes(raw);
        // Keeps the smallest matching name in byte order and skips, before decoding, any entry
        // that cannot beat the current best. Of "img.JPG" and "IMG.jpg", "IMG.jpg" wins whatever
        // order readdir returns them in, since 'I' (0x49) sorts before 'i' (0x69).
        if (!best.isEmpty() && bytes >= best)
            continue;
        const QString entryName = QFile::decodeName(bytes);
        if (entryName.compare(name, Qt::CaseInsensitive) == 0 &&
            (kind == EntryKind::Any || IsKind(JoinPath(folder, entryName), kind)))
            best = bytes;
    }
    closedir(dir);
    return best.isEmpty() ? QString() : JoinPath(folder, QFile::decodeName(best));
}

bool AnyFileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    QFileInfo fi(path);
    // isSymLink() makes a link whose target is missing count as existing too, since exists()
    // follows links.
    return fi.exists() || fi.isSymLink();
}

} // namespace win32
