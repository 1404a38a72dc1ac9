// Helpers shared by the tests: event pumping, errors, fixture files, file writes, a file size cap.
#pragma once

#include "graphics/Bitmap.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>

#include <csignal>
#include <sys/resource.h>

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

// A 24-bit picture of one colour, given as blue, green, red.
graphics::Bitmap Solid(int width, int height, uint8_t b, uint8_t g, uint8_t r);

// Writes a whole file named `name` in `dir` (as WriteFileBytes) and gives its path.
QString WriteFileIn(const QTemporaryDir &dir, const QString &name, const QByteArray &data);

// Cuts the files this process writes short at a size, as a full disk would, while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool Active() const { return active_; }

private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
    bool active_ = false;
};

} // namespace testsupport
