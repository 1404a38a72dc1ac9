#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// Called once by the test main after the application exists.
void InstallDefaults();

// Path of a committed fixture file.
QString Fixture(const QString &name);

} // namespace testsupport
