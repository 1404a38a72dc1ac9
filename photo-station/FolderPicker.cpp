// The folder picker: the folder dialog with a title and a preselected folder.
#include "FolderPicker.h"

#include "vcl/Ui.h"

#include <QDir>

QString BrowseInitialFolder;

QString BrowseForFolder(const QString &title, const QString &initialFolder)
{
    BrowseInitialFolder = initialFolder;
    return vcl::Ui().BrowseForFolder(title, initialFolder, !initialFolder.isEmpty());
}

QString PickFolder()
{
    // The drive root the dialog opened at becomes the user's home folder.
    const QString path = BrowseForFolder(QStringLiteral("请选择一个目录:"), QDir::homePath());
    if (!path.isEmpty())
        return path;
    vcl::ShowMessage(QStringLiteral("警告！\r\r    你没有选取任何目录！"));
    return QString();
}
