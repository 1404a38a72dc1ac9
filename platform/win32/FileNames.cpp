#include "FileNames.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace win32 {

QString JoinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

bool IsValidFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.toUtf8().size() > 255)
        return false;
    for (QChar c : name) {
        const ushort u = c.unicode();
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

QString FindFileNoCase(const QString &folder, const QString &name)
{
    if (!IsValidFileName(name))
        return QString();
    const QString dirPath = folder.isEmpty() ? QStringLiteral(".") : folder;
    const QString exact = JoinPath(folder, name);
    if (QFileInfo::exists(exact))
        return exact;
    QDir dir(dirPath);
    if (!dir.exists())
        return QString();
    QStringList matches;
    // Unsorted: the matches are ordered below.
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString &e : entries) {
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            matches << e;
    }
    if (matches.isEmpty())
        return QString();
    std::sort(matches.begin(), matches.end(),
              [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
    return JoinPath(folder, matches.first());
}

bool AnyFileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    QFileInfo fi(path);
    return fi.exists() || fi.isSymLink();
}

} // namespace win32
