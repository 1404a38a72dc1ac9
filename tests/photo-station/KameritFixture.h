// The fixture of the photo station's tests: its windows in a temporary program folder.
#pragma once

#include "Forms.h"

#include "capture/VideoDevices.h"
#include "vcl/Application.h"
#include "vcl/IniFile.h"
#include "vcl/Screen.h"
#include "vcl/ScriptedUi.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// Creates the photo station's windows in a temporary program folder, with a fixed screen and
// no video devices; every box is answered by a scripted responder.
class KameritTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        vcl::SetProgramFolder(dir.path());
        vcl::SetScreenOverride(screenWidth, screenHeight, 96);
        capture::SetVideoInputDevicesOverride(&devices);
    }

    void TearDown() override
    {
        vcl::Application->DestroyForms();
        vcl::SetScreenOverride(-1, -1, -1);
        vcl::SetProgramFolder(QString());
        capture::SetVideoInputDevicesOverride(nullptr);
    }

    void Create() { CreateAllForms(); }
    // Creates the windows and shows the main window for the first time.
    void Start()
    {
        Create();
        Form1->ShowForm();
    }

    QString IniPath() const { return dir.filePath(QStringLiteral("mysetfile.ini")); }

    QTemporaryDir dir;
    vcl::ScriptedUi ui;
    QStringList devices;
    int screenWidth = 1366;
    int screenHeight = 768;
};
