// The sheet printer's program block: creates the main window and the record sheet and runs.
#include "MainWindow.h"
#include "RecordSheet.h"
#include "UserSettings.h"

#include "vcl/Application.h"
#include "win32/Registry.h"

#include <QApplication>

// Sheetwright: the main window and the one record-sheet template, then the message loop until
// the main window closes.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    vcl::InstallQtTranslations();
    vcl::InstallInterfaceFace();
    vcl::Application->Title = QStringLiteral("Velmora");
    win32::SetRegistryFolder(SettingsFolder());
    vcl::Application->CreateForm(Main);
    QR = new TQR();
    const int rc = vcl::Application->Run();
    delete QR;
    QR = nullptr;
    return rc;
}
