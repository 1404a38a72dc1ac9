// The photo station's program block: creates the windows and runs the application.
#include "Forms.h"

#include "capture/DeviceCalls.h"
#include "capture/SimulatedCamera.h"

#include <QApplication>

// KameritMain: creates every window and runs the message loop until the main window closes.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    vcl::InstallQtTranslations();
    vcl::InstallInterfaceFace();
    vcl::Application->Title = QStringLiteral("Fotavel");
    // KAMERIT_SIMULATED_CAMERA: the simulated camera in place of the video devices.
    if (!qEnvironmentVariableIsEmpty("KAMERIT_SIMULATED_CAMERA"))
        capture::SetDeviceCalls(&capture::ProgramSimulatedCamera().Calls());
    CreateAllForms();
    return vcl::Application->Run();
}
