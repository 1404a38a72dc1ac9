#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>

namespace testsupport {

// Called once by the test main after the application exists.
void InstallDefaults();

// Processes the user-interface thread's events until done() or ten seconds have passed.
bool PumpUntil(const std::function<bool()> &done);

// The message of the vcl::Exception f throws, or "" when it throws none.
QString ErrorOf(const std::function<void()> &f);

// Path of a committed fixture file.
QString Fixture(const QString &name);

// A file's bytes, or "<missing>" when it cannot be read.
QByteArray FileBytes(const QString &path);

// Writes a whole file; a failed open or short write fails the test.
void WriteFileBytes(const QString &path, const QByteArray &data);

} // namespace testsupport
