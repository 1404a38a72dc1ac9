// Replacing what a name holds: links and pipes are replaced themselves, failures change nothing.
#include "TestSupport.h"
#include "base/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

using win32::ReplaceFileAtName;

using testsupport::FileBytes;
using testsupport::WriteFileBytes;

namespace {

mode_t ModeOf(const QString &path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

QStringList Entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                  QDir::Name);
}

} // namespace

TEST(ReplaceFileAtName, ReplacesTheNameItselfAndKeepsAFilesMode)
{
    QTemporaryDir folder, outside;
    const QString elsewhere = outside.filePath("kept.JPG");
    WriteFileBytes(elsewhere, "outside");
    const QString name = folder.filePath("a.JPG");
    QString error;

    // A new file: mode 0666 less the umask.
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(ReplaceFileAtName(name, "new", error)) << error.toStdString();
    ::umask(mask);
    EXPECT_EQ(FileBytes(name), "new");
    EXPECT_EQ(ModeOf(name), mode_t(0644));

    // An existing file keeps its mode.
    ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0640), 0);
    ASSERT_TRUE(ReplaceFileAtName(name, "second", error));
    EXPECT_EQ(FileBytes(name), "second");
    EXPECT_EQ(ModeOf(name), mode_t(0640));

    // A link and a pipe are replaced, never written through.
    for (const char *kind : {"link", "pipe"}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(QFile::remove(name));
        if (QByteArray(kind) == "link")
            ASSERT_TRUE(QFile::link(elsewhere, name));
        else
            ASSERT_EQ(::mkfifo(QFile::encodeName(name).constData(), 0600), 0);
        ASSERT_TRUE(ReplaceFileAtName(name, kind, error)) << error.toStdString();
        EXPECT_TRUE(QFileInfo(name).isFile());
        EXPECT_FALSE(QFileInfo(name).isSymLink());
        EXPECT_EQ(FileBytes(name), kind);
    }
    EXPECT_EQ(FileBytes(elsewhere), "outside");
    EXPECT_EQ(Entries(folder.path()), QStringList({"a.JPG"}));
    EXPECT_EQ(Entries(outside.path()), QStringList({"kept.JPG"}));
}

TEST(ReplaceFileAtName, FailureKeepsWhatTheNameHeld)
{
    QTemporaryDir folder;
    const QString name = folder.filePath("a.JPG");
    WriteFileBytes(name, "old");
    QString error;

    // A write cut short, as by a full disk.
    bool written = true;
    {
        testsupport::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Active());
        written = ReplaceFileAtName(name, QByteArray(10000, 'x'), error);
    }
    EXPECT_FALSE(written);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(FileBytes(name), "old");

    // A folder at the name, or no folder for the name.
    const QString sub = folder.filePath("sub");
    ASSERT_TRUE(QDir().mkdir(sub));
    EXPECT_FALSE(ReplaceFileAtName(sub, "x", error));
    EXPECT_TRUE(QFileInfo(sub).isDir());
    EXPECT_FALSE(ReplaceFileAtName(folder.filePath("none/a.JPG"), "x", error));
    EXPECT_EQ(Entries(folder.path()), QStringList({"a.JPG", "sub"}));
}

namespace {

// Gives the path a modification time `seconds` from now (negative: in the past).
void Age(const QString &path, int seconds)
{
    timespec times[2] = {};
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec += seconds;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0)
        << path.toStdString();
}

} // namespace

// Only the temporary files of ReplaceFileAtName, as regular files older than the process, go;
// names that merely look alike, newer files, links and folders stay.
TEST(RemoveStaleReplaceFiles, RemovesOnlyItsOwnOldTemporaryFiles)
{
    QTemporaryDir folder, outside;
    const QString target = outside.filePath("kept");
    WriteFileBytes(target, "outside");
    const struct {
        const char *name;
        int age;
        bool removed;
    } files[] = {
        {".tmp-3w5e11264sgsf", -60, true}, // the longest name it makes
        {".tmp-0", -3600, true},
        {".tmp-abc123", 60, false},         // written after the process started
        {".tmp-ABC123", -60, false},        // not base-36 as it writes it
        {".tmp-", -60, false},
        {".tmp-3w5e11264sgsf0", -60, false}, // 14 digits
        {".tmp-abc.JPG", -60, false},
        {"x.tmp-abc", -60, false},
        {"tmp-abc", -60, false},
        {"a.JPG", -60, false},
    };
    for (const auto &f : files) {
        WriteFileBytes(folder.filePath(f.name), "x");
        Age(folder.filePath(f.name), f.age);
    }
    ASSERT_TRUE(QDir(folder.path()).mkdir(".tmp-dir1"));
    Age(folder.filePath(".tmp-dir1"), -60);
    ASSERT_TRUE(QFile::link(target, folder.filePath(".tmp-link1")));
    Age(folder.filePath(".tmp-link1"), -60);

    EXPECT_EQ(win32::RemoveStaleReplaceFiles(folder.path()), 2);
    for (const auto &f : files)
        EXPECT_EQ(QFileInfo::exists(folder.filePath(f.name)), !f.removed) << f.name;
    EXPECT_TRUE(QFileInfo(folder.filePath(".tmp-dir1")).isDir());
    EXPECT_TRUE(QFileInfo(folder.filePath(".tmp-link1")).isSymLink());
    EXPECT_EQ(FileBytes(target), "outside");
    EXPECT_EQ(win32::RemoveStaleReplaceFiles(folder.filePath("missing")), 0);
}

