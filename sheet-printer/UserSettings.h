// The sheet printer's settings under software\Info (the photo folder), and the grid clearing.
#pragma once

#include <QString>

namespace vcl {
class TStringGrid;
}

// The settings kept under HKEY_CURRENT_USER\software\Info. Only PhotoPath is used; the other
// four are kept as they are found and never shown, used or written.
struct TUserInfo {
    QString fip;
    QString fport;
    QString fuser;
    QString fpassword;
    QString PhotoPath;
};

extern TUserInfo UserInfo;

// The folder of the program's registry store: $KS_REGISTRY_DIR when set, else the user's
// configuration folder + "/Sheetwright".
QString SettingsFolder();

// Reads the settings, creating the key when it is missing. "PhotoPath" is read on its own: a
// damaged unused value reads as empty and stops nothing. Throws vcl::Exception when the key
// cannot be created or "PhotoPath" is not a text.
TUserInfo GetUserInfo();

// Writes the settings' PhotoPath as "PhotoPath"; the other values stay as they are. Throws
// vcl::Exception when it cannot be stored; otherwise true.
bool SaveUserInfo(const TUserInfo &settings);

// Empties every row below the header and leaves the header and one empty row.
void ClearGrid(vcl::TStringGrid *Grid);
