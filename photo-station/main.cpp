// The photo station's program block: creates the windows and runs the application.
#include "Forms.h"

#include <QApplication>

// KameritMain: creates every window and runs the message loop until the main window closes.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    vcl::InstallQtTranslations();
    vcl::InstallInterfaceFace();
    vcl::Application->Title = QStringLiteral("Fotavel");
    CreateAllForms();
    return vcl::Application->Run();
}
