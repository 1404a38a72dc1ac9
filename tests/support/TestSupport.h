#pragma once

#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace testsupport {

// Called once by the test main after the application exists.
void InstallDefaults();

// Processes the user-interface thread's events until done() or ten seconds have passed.
bool PumpUntil(const std::function<bool()> &done);

// Path of a committed fixture file.
QString Fixture(const QString &name);

} // namespace testsupport
