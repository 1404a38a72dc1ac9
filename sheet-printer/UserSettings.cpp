// The sheet printer's settings under software\Info (the photo folder), and the grid clearing.
#include "UserSettings.h"

#include "vcl/Grids.h"
#include "win32/Registry.h"

#include <QStandardPaths>
#include <QStringList>

TUserInfo UserInfo;

namespace {

const QString kInfoKey = QStringLiteral("software\\Info");

// An unused value: whatever cannot be read is left empty.
QString ReadUnused(const win32::RegistryKey &key, const QString &name)
{
    try {
        return key.ReadString(name);
    } catch (const std::exception &) {
        return QString();
    }
}

} // namespace

QString SettingsFolder()
{
    const QString folder = qEnvironmentVariable("KS_REGISTRY_DIR");
    if (!folder.isEmpty())
        return folder;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Sheetwright");
}

TUserInfo GetUserInfo()
{
    win32::RegistryKey key(kInfoKey);
    key.CreateKey();
    TUserInfo info;
    info.fip = ReadUnused(key, QStringLiteral("fip"));
    info.fport = ReadUnused(key, QStringLiteral("fport"));
    info.fuser = ReadUnused(key, QStringLiteral("fuser"));
    info.fpassword = ReadUnused(key, QStringLiteral("fpassword"));
    info.PhotoPath = key.ReadString(QStringLiteral("PhotoPath"));
    return info;
}

bool SaveUserInfo(const TUserInfo &settings)
{
    win32::RegistryKey key(kInfoKey);
    key.WriteString(QStringLiteral("PhotoPath"), settings.PhotoPath);
    return true;
}

void ClearGrid(vcl::TStringGrid *Grid)
{
    // Cutting the grid to two rows drops every row below them; the one left is emptied.
    Grid->SetRowCount(2);
    Grid->SetRow(1, QStringList(Grid->ColCount()));
}
