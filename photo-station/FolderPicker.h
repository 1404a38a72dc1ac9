// The folder picker of the photo station.
#pragma once

#include <QString>

// Shows the folder dialog with a title and, when InitialFolder is not empty, that folder
// preselected and the dialog on top. The chosen folder's path, or "" when cancelled.
QString BrowseForFolder(const QString &title, const QString &initialFolder);

// The photo station's folder picker: warns when nothing was chosen and returns "".
QString PickFolder();

// The initial folder of the dialog shown last.
extern QString BrowseInitialFolder;
