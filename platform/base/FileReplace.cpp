// Replacing what a name in a folder holds with new bytes, through a temporary file.
#include "FileReplace.h"
#include "SystemError.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace win32 {

namespace {

// IsTempName must accept exactly the names built from this prefix, so that RemoveStaleReplaceFiles
// removes nothing else.
constexpr char kTempPrefix[] = ".tmp-";

// When this process started, as file times count (the coarse clock the kernel stamps files with):
// set before main runs, so before any file this process writes.
const timespec g_processStart = [] {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}();

// ".tmp-" and 1 to 13 base-36 digits, as ReplaceFileAtName names its temporary files.
bool IsTempName(const char *name)
{
    // sizeof counts the terminating null, so the prefix length is 5.
    const std::size_t prefix = sizeof kTempPrefix - 1;
    if (std::strncmp(name, kTempPrefix, prefix) != 0)
        return false;
    const char *digits = name + prefix;
    std::size_t n = 0;
    for (; digits[n]; ++n) {
        const char c = digits[n];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return false;
    }
    // A 64-bit random value needs at most 13 base-36 digits, because 36^12 ≈ 4.7e18 < 2^64 ≈
    // 1.8e19.
    return n >= 1 && n <= 13;
}

bool Before(const timespec &a, const timespec &b)
{
    // Equal times count as not before, so a file stamped in the very tick the process started is
    // kept.
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

QString ErrnoText(int code)
{
    return SystemErrorText(code);
}

bool WriteAllBytes(int fd, const QByteArray &bytes, int &code)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    // Loops over partial writes and retries after EINTR; a write of 0 bytes is reported as ENOSPC
    // so the loop cannot spin.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            code = errno;
            return false;
        }
        if (n == 0) {
            code = ENOSPC;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

bool ReplaceFileAtName(const QString &path, const QByteArray &bytes, QString &error)
{
    error.clear();
    const QByteArray name = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).path());

    bool keepMode = false;
    mode_t mode = 0;
    struct stat st;
    // lstat examines the name itself, so a link is treated as a plain name and its target is never
    // inspected.
    if (::lstat(name.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            error = ErrnoText(EISDIR);
            return false;
        }
        if (S_ISREG(st.st_mode)) {
            // Checked here because the rename would succeed even on a read-only file; the
            // permission bits are kept for the new file.
            if (::access(name.constData(), W_OK) != 0) {
                error = ErrnoText(errno);
                return false;
            }
            keepMode = true;
            mode = st.st_mode & 0777;
        }
    } else if (errno != ENOENT) {
        error = ErrnoText(errno);
        return false;
    }

    // A short name of its own, so that a long target name cannot make it too long.
    QByteArray temp;
    int fd = -1;
    // Tries up to 64 random names; only EEXIST moves on to another name, and any other error stops
    // at once.
    for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
        temp = folder + "/" + kTempPrefix + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        // O_EXCL and O_NOFOLLOW never open an existing name or a link; when the mode is kept the
        // file starts as 0600 until fchmod applies the old mode.
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, keepMode ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = ErrnoText(errno);
        return false;
    }

    int code = 0;
    bool ok = WriteAllBytes(fd, bytes, code);
    if (ok && keepMode)
        ::fchmod(fd, mode); // a file system without modes keeps its own
    // The data reaches the disk before the rename, so the name moves from the old content straight
    // to the complete new one.
    if (ok && ::fsync(fd) != 0) {
        code = errno;
        ok = false;
    }
    // A close error is recorded only when the steps before it succeeded, so error reports the
    // first failure.
    if (::close(fd) != 0 && ok) {
        code = errno;
        ok = false;
    }
    if (ok && ::rename(temp.constData(), name.constData()) != 0) {
        code = errno;
        ok = false;
    }
    // The rename has not taken effect on any failure path, so removing the temporary file leaves
    // the name as it was.
    if (!ok) {
        ::unlink(temp.constData());
        error = ErrnoText(code);
    }
    return ok;
}

int RemoveStaleReplaceFiles(const QString &folder)
{
    // The folder is held as a descriptor, so fstatat and unlinkat resolve every entry in the same
    // folder even if its path changes.
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    DIR *dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    int removed = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (!IsTempName(entry->d_name))
            continue;
        struct stat st;
        // Files modified after the process started may belong to a replacement that is still
        // running in this process, so they are left alone.
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)
            || !Before(st.st_mtim, g_processStart))
            continue;
        if (::unlinkat(dirFd, entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

} // namespace win32
