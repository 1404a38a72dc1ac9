// Tests of file names: paths joined, names refused, names found without case.
#include "win32/FileNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace win32;

TEST(JoinPath, AddsOneSeparator)
{
    // An empty folder gives the bare name, and a folder that already ends in '/' gets no second
    // separator: "/" plus "a.JPG" is "/a.JPG".
    struct Case { const char *folder, *name, *want; } cases[] = {
        {"", "a.JPG", "a.JPG"},
        {"/", "a.JPG", "/a.JPG"},
        {"/ab", "a.JPG", "/ab/a.JPG"},
        {"/ab/", "a.JPG", "/ab/a.JPG"},
        {"/home/u/photos", "x", "/home/u/photos/x"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(JoinPath(c.folder, c.name), QString::fromUtf8(c.want)) << c.folder;
}

TEST(IsValidFileName, RefusesEverythingButOnePlainName)
{
    // Names with non-ASCII characters are accepted.
    EXPECT_TRUE(IsValidFileName(QStringLiteral("110101200001011234.JPG")));
    EXPECT_TRUE(IsValidFileName(QString::fromUtf8("学校_一班_张三.JPG")));
    // Path separators, the drive colon, wildcards, quotes, angle brackets, control characters and
    // the dot names are all refused.
    for (const char *bad : {"", ".", "..", "../x", "a/b", "a\\b", "a:b", "a*b", "a?b", "a|b",
                            "a<b", "a>b", "a\"b", "a\tb", "a\nb"})
        EXPECT_FALSE(IsValidFileName(QString::fromUtf8(bad))) << bad;
    // The name is built as a QString because a C string literal would stop at the NUL.
    EXPECT_FALSE(IsValidFileName(QString(1, QChar(0)) + "x"));
    // 255 bytes pass and 256 fail.
    EXPECT_TRUE(IsValidFileName(QString(255, QLatin1Char('a'))));
    EXPECT_FALSE(IsValidFileName(QString(256, QLatin1Char('a'))));
    // The limit counts UTF-8 bytes, not characters: only 86 characters, yet too long.
    EXPECT_FALSE(IsValidFileName(QString(86, QChar(0x5B66)))); // 258 bytes in UTF-8
}

TEST(FindFileNoCase, ExactThenSingleThenFirstInByteOrder)
{
    QTemporaryDir tmp;
    auto touch = [&](const char *n) {
        QFile f(tmp.filePath(QString::fromUtf8(n)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    touch("abc.jpg");
    // With only the lower-case file present, a request in another case finds it.
    EXPECT_EQ(FindFileNoCase(tmp.path(), "ABC.JPG"), tmp.filePath("abc.jpg"));
    touch("ABC.JPG");
    // Once a file with the exact case exists, it wins.
    EXPECT_EQ(FindFileNoCase(tmp.path(), "ABC.JPG"), tmp.filePath("ABC.JPG"));
    // Two case-insensitive matches and no exact one: the first in byte order is returned.
    EXPECT_EQ(FindFileNoCase(tmp.path(), "Abc.Jpg"), tmp.filePath("ABC.JPG")); // 'A' < 'a'
    EXPECT_EQ(FindFileNoCase(tmp.path(), "none.jpg"), QString());
    // A name holding a path part finds nothing and gives an empty string.
    EXPECT_EQ(FindFileNoCase(tmp.path(), "../abc.jpg"), QString());
}

TEST(FindFileNoCase, PassesOverEntriesOfAnotherKind)
{
    QTemporaryDir tmp;
    // Two pairs of entries whose names differ only in case, one folder and one file in each, so
    // every kind filter has just one entry to choose.
    ASSERT_TRUE(QDir(tmp.path()).mkdir("7.Jpg"));
    QFile photo(tmp.filePath("7.JPG"));
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    photo.close();
    ASSERT_TRUE(QDir(tmp.path()).mkdir("class"));
    QFile file(tmp.filePath("CLASS"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case {
        const char *name;
        EntryKind kind;
        const char *want;
    } cases[] = {
        {"7.Jpg", EntryKind::Any, "7.Jpg"},
        {"7.Jpg", EntryKind::File, "7.JPG"},
        {"7.jpg", EntryKind::Folder, "7.Jpg"},
        {"CLASS", EntryKind::Folder, "class"},
        {"class", EntryKind::File, "CLASS"},
        {"none", EntryKind::File, ""},
    };
    // An empty want means no match, so an empty QString is expected rather than a path.
    for (const Case &c : cases)
        EXPECT_EQ(FindFileNoCase(tmp.path(), c.name, c.kind), *c.want ? tmp.filePath(c.want) : QString()) << c.name;
}
