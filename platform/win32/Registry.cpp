// Registry keys of the current user with string values, each key kept in a small JSON file.
#include "Registry.h"

#include "base/Exception.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <optional>

namespace win32 {

namespace {

// A store larger than this is not one we wrote: it counts as damaged.
constexpr qint64 kMaxStoreSize = 1 << 20;

// Owner read and write only, i.e. mode 0600.
constexpr QFileDevice::Permissions kFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

enum class Load { Ok, Missing, Corrupt, Failed };

Load ReadStore(const QString &path, QJsonObject &values)
{
    // The values are cleared first, so every result other than Ok leaves an empty object, and
    // callers that ignore the result see no values.
    values = QJsonObject();
    const QFileInfo info(path);
    if (!info.exists())
        return Load::Missing;
    if (!info.isFile())
        return Load::Failed;
    if (info.size() > kMaxStoreSize)
        return Load::Corrupt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Load::Failed;
    // Reads at most one byte over the limit, which bounds memory even if the file grew after the
    // size check.
    const QByteArray data = file.read(kMaxStoreSize + 1);
    if (file.error() != QFileDevice::NoError)
        return Load::Failed;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return Load::Corrupt;
    values = doc.object();
    return Load::Ok;
}

// The stored spelling of a value name: the exact name first, else the first that differs only in
// case.
std::optional<QString> StoredName(const QJsonObject &values, const QString &name)
{
    // The exact name wins. Otherwise, the first key equal without case, in the object's key order,
    // is used.
    if (values.contains(name))
        return name;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.key();
    return std::nullopt;
}

QStringList KeyPathParts(const QString &keyPath)
{
    // Both "\" and "/" separate parts, and empty parts are dropped, so "software\\Info\\" gives
    // "software" and "Info".
    static const QRegularExpression separator(QStringLiteral("[\\\\/]"));
    return keyPath.split(separator, Qt::SkipEmptyParts);
}

bool WriteStore(const QString &path, const QJsonObject &values)
{
    // Each step short-circuits. If commit() is never reached, QSaveFile discards its temporary
    // file and the previous store stays unchanged.
    const QByteArray data = QJsonDocument(values).toJson(QJsonDocument::Indented);
    // Unbuffered: a buffered QSaveFile can commit a file cut short by a full disk.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.setPermissions(kFileMode)
           && file.write(data) == data.size() && file.commit();
}

// Lower-cases each part and replaces every character other than a letter, digit, '.' or '_' with
// '_'. "Software\\My App/Info" gives "registry-software-my_app-info.json".
QString FileNameFor(const QString &keyPath)
{
    QString name;
    for (const QString &part : KeyPathParts(keyPath)) {
        if (!name.isEmpty())
            name += QLatin1Char('-');
        for (QChar c : part.toLower())
            name += (c.isLetterOrNumber() || c == u'.' || c == u'_') ? c : QChar(u'_');
    }
    return QStringLiteral("registry-") + name + QStringLiteral(".json");
}

QString g_folder;

} // namespace

void SetRegistryFolder(const QString &folder)
{
    g_folder = folder;
}

RegistryKey::RegistryKey(const QString &keyPath)
{
    const QStringList parts = KeyPathParts(keyPath);
    // The last part serves only as the name in error messages. A path with no parts keeps the
    // whole text.
    keyName_ = parts.isEmpty() ? keyPath : parts.last();
    folder_ = g_folder;
    if (folder_.isEmpty())
        folder_ = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                  + QLatin1Char('/') + QCoreApplication::applicationName();
    // The path is fixed here, so a later SetRegistryFolder does not move keys that already exist.
    path_ = folder_ + QLatin1Char('/') + FileNameFor(keyPath);
}

const QString &RegistryKey::FileName() const
{
    return path_;
}

void RegistryKey::CreateKey()
{
    const vcl::Exception failed(QStringLiteral("Failed to create key ") + keyName_);
    // Anything already at the path counts as an existing key, even a damaged store.
    if (QFileInfo::exists(path_))
        return;
    if (!QFileInfo(folder_).isDir()) {
        if (!QDir().mkpath(folder_))
            throw failed;
        // The folder is restricted to its owner (0700) only when this call created it.
        QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                           | QFileDevice::ExeOwner);
    }
    // A new key is stored as an empty JSON object.
    if (!WriteStore(path_, QJsonObject()))
        throw failed;
}

bool RegistryKey::ValueExists(const QString &name) const
{
    QJsonObject values;
    // The load result is ignored: a missing, damaged or unreadable store has no values, so this
    // gives false.
    ReadStore(path_, values);
    return StoredName(values, name).has_value();
}

QString RegistryKey::ReadString(const QString &name) const
{
    QJsonObject values;
    ReadStore(path_, values);
    const std::optional<QString> stored = StoredName(values, name);
    if (!stored)
        return QString();
    const QJsonValue value = values.value(*stored);
    // A missing value has already returned "". Only a value that is present but not a string
    // throws.
    if (!value.isString())
        throw vcl::Exception(QStringLiteral("Invalid data type for '%1'").arg(name));
    QString text = value.toString();
    const qsizetype nul = text.indexOf(QChar(0));
    // Text after the first NUL is dropped: "ab\0cd" gives "ab".
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

void RegistryKey::WriteString(const QString &name, const QString &value)
{
    CreateKey();
    const vcl::Exception failed(QStringLiteral("Failed to set data for '%1'").arg(name));
    QJsonObject values;
    // Missing is still accepted here in case the file disappeared after CreateKey.
    switch (ReadStore(path_, values)) {
    case Load::Ok:
    case Load::Missing:
        break;
    // Renaming replaces any earlier ".corrupt" copy. Because values is empty, the new store holds
    // only the value written now.
    case Load::Corrupt: {
        // Keep the damaged store for whoever wants to look at it.
        const QString aside = path_ + QStringLiteral(".corrupt");
        QFile::remove(aside);
        if (!QFile::rename(path_, aside))
            throw failed;
        break;
    }
    // An unreadable store or one that is not a regular file throws and is left untouched.
    case Load::Failed:
        throw failed;
    }
    // Keeps the stored spelling of the name: writing "Path" when "path" is stored updates "path"
    // rather than adding a second value.
    values.insert(StoredName(values, name).value_or(name), value);
    if (!WriteStore(path_, values))
        throw failed;
}

} // namespace win32
