// The sheet printer's main window on a real desktop (Xvfb with openbox).
#include "DesktopSupport.h"

#include "MainWindow.h"
#include "RecordSheet.h"

#include "vcl/Application.h"
#include "win32/Registry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

TEST(SheetwrightDesktop, MainWindowFillsTheScreenWithItsCaptionsWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    win32::SetRegistryFolder(dir.path());
    vcl::Application->CreateForm(Main);
    QR = new TQR();
    Main->ShowForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main->Widget()));
    EXPECT_TRUE(desktop::WaitFor([] { return Main->Widget()->isMaximized(); }, 5000));
    const QStringList clipped = vcl::ClippedCaptions(Main) + vcl::CutOffControls(Main);
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join(QLatin1Char('\n')).toStdString();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(screen.contains(Main->Widget()->frameGeometry()));
    vcl::Application->DestroyForms();
    delete QR;
    QR = nullptr;
    win32::SetRegistryFolder(QString());
}
