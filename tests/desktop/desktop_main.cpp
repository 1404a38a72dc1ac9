// The desktop checks' program: Qt on the X server of $DISPLAY, with its Chinese translations,
// and the real boxes and dialogs.
#include "vcl/Application.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    vcl::InstallQtTranslations();
    vcl::InstallInterfaceFace();
    return RUN_ALL_TESTS();
}
