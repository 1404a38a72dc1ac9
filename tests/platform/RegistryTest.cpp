// Tests of the registry keys: where their files live, values kept, damaged stores, failed writes.
#include "base/Exception.h"
#include "win32/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using win32::RegistryKey;

namespace {

// These are the value names that the tests read from the Info key.
const char *const kNames[] = {"fip", "fport", "fuser", "fpassword", "PhotoPath"};

class Registry : public ::testing::Test {
protected:
    // Each test points the registry at its own folder inside a fresh temporary directory.
    // TearDown's empty text restores the default location, as FileLivesInTheConfigurationFolder
    // shows.
    void SetUp() override
    {
        folder_ = tmp_.filePath("config/Sheetwright");
        win32::SetRegistryFolder(folder_);
    }
    void TearDown() override { win32::SetRegistryFolder(QString()); }
    QString StorePath() const { return folder_ + "/registry-software-info.json"; }
    void Store(const QByteArray &data)
    {
        ASSERT_TRUE(QDir().mkpath(folder_));
        QFile f(StorePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(data), data.size());
    }
    QByteArray Stored() const
    {
        QFile f(StorePath());
        // "<missing>" tells an absent store apart from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir tmp_;
    QString folder_;
};

// Returns the message of the vcl::Exception thrown, or a marker text when nothing is thrown.
QString Message(const std::function<void()> &f)
{
    try {
        f();
    } catch (const vcl::Exception &e) {
        return e.Message();
    }
    return "<no exception>";
}

constexpr auto kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

TEST_F(Registry, FileLivesInTheConfigurationFolder)
{
    // Case and leading or trailing backslashes do not change the file, and the key path is
    // lowercased into its name.
    EXPECT_EQ(RegistryKey("software\\Info").FileName(), StorePath());
    EXPECT_EQ(RegistryKey("\\Software\\INFO\\").FileName(), StorePath());
    win32::SetRegistryFolder(QString());
    EXPECT_EQ(RegistryKey("software\\Info").FileName(),
              QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/"
                  + QCoreApplication::applicationName() + "/registry-software-info.json");
}

TEST_F(Registry, FirstStartCreatesAnEmptyKey)
{
    RegistryKey key("software\\Info");
    for (const char *name : kNames) {
        EXPECT_FALSE(key.ValueExists(name));
        EXPECT_EQ(key.ReadString(name), "");
    }
    EXPECT_FALSE(QFileInfo::exists(StorePath())); // reading alone creates nothing
    key.CreateKey();
    EXPECT_TRUE(QFileInfo(StorePath()).isFile());
    // The mask keeps Qt's owner, group and other bits and drops the user bits, so the check is
    // that only the owner may read and write.
    EXPECT_EQ(QFile::permissions(StorePath()) & 0x7077, kOwnerOnly);
    for (const char *name : kNames)
        EXPECT_EQ(key.ReadString(name), "");
    // A second CreateKey on an existing key must leave the empty object unchanged.
    key.CreateKey(); // an existing key stays as it is
    EXPECT_EQ(QJsonDocument::fromJson(Stored()).object(), QJsonObject());
}

TEST_F(Registry, WritingOneValueKeepsTheOthers)
{
    // The names are stored in mixed case (FPort, photopath), with an escaped quote and a value
    // that is not a string, all of which a write must keep.
    Store("{\"fip\": \"10.0.0.1\", \"FPort\": \"21\", \"fuser\": \"\","
          " \"fpassword\": \"s e\\\"cret\", \"photopath\": \"/old\", \"extra\": [1, 2]}");
    // The store is made readable by group and others here, so that the later check shows a write
    // restores owner-only permissions.
    QFile::setPermissions(StorePath(),
                          kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    RegistryKey key("software\\Info");
    EXPECT_EQ(key.ReadString("fport"), "21");
    EXPECT_EQ(key.ReadString("PhotoPath"), "/old");

    // The path mixes CJK, quotes, a backslash, a newline, the euro sign and a character outside
    // the Basic Multilingual Plane, to test escaping on the way out and back.
    const QString folder = QString::fromUtf8("/home/王/照片 \"1\"\\x\n€𠀀");
    key.WriteString("PhotoPath", folder);
    const QJsonObject stored = QJsonDocument::fromJson(Stored()).object();
    // Writing PhotoPath updates the existing lowercase photopath entry and adds no second
    // spelling. keys() lists the names sorted.
    EXPECT_EQ(stored.keys(),
              QStringList({"FPort", "extra", "fip", "fpassword", "fuser", "photopath"}));
    EXPECT_EQ(stored.value("fpassword").toString(), "s e\"cret");
    EXPECT_EQ(stored.value("extra").toArray().size(), 2);
    EXPECT_EQ(RegistryKey("software\\Info").ReadString("PHOTOPATH"), folder);
    EXPECT_EQ(key.ReadString("fip"), "10.0.0.1");
    EXPECT_EQ(QFile::permissions(StorePath()) & 0x7077, kOwnerOnly);

    key.WriteString("fnew", "v");
    EXPECT_TRUE(key.ValueExists("FNEW"));
    // No temporary or backup file is left beside the store.
    EXPECT_EQ(QDir(folder_).entryList(QDir::Files | QDir::Hidden),
              QStringList({"registry-software-info.json"}));
}

TEST_F(Registry, ValuesThatAreNotTexts)
{
    Store("{\"fip\": \"a\", \"fport\": 21, \"fuser\": null, \"PhotoPath\": \"/p\\u0000rest\"}");
    RegistryKey key("software\\Info");
    EXPECT_EQ(key.ReadString("fip"), "a");
    EXPECT_TRUE(key.ValueExists("fport"));
    EXPECT_EQ(Message([&] { key.ReadString("fport"); }), "Invalid data type for 'fport'");
    EXPECT_EQ(Message([&] { key.ReadString("fuser"); }), "Invalid data type for 'fuser'");
    // A text is cut at its first NUL character.
    EXPECT_EQ(key.ReadString("PhotoPath"), "/p"); // up to the first NUL
}

TEST_F(Registry, DamagedStoreReadsEmptyAndIsKeptAside)
{
    // The cases are an empty file, an unterminated object, an array, a bare string, NUL and 0xFF
    // bytes, ini-style lines, and valid JSON behind 2 MiB of spaces (2 << 20). All must read as
    // empty.
    const QByteArray damaged[] = {
        "", "{\"fip\": \"a\"", "[\"fip\"]", "\"fip\"", QByteArray("{\"fip\":\0\xff}", 11),
        "fip=a\nPhotoPath=/p\n", QByteArray(2 << 20, ' ') + "{}",
    };
    for (const QByteArray &data : damaged) {
        Store(data);
        RegistryKey key("software\\Info");
        for (const char *name : kNames) {
            EXPECT_FALSE(key.ValueExists(name));
            EXPECT_EQ(key.ReadString(name), "");
        }
        key.WriteString("PhotoPath", "/new");
        EXPECT_EQ(key.ReadString("PhotoPath"), "/new");
        QFile aside(StorePath() + ".corrupt");
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        // The first write moves the damaged bytes aside unchanged into a .corrupt file.
        EXPECT_EQ(aside.readAll(), data);
        // The store is removed so that the next case starts from its own damaged data.
        QFile::remove(StorePath());
    }
}

TEST_F(Registry, FailedWritesSayWhat)
{
    // The folder cannot be made: a regular file stands where it should be.
    ASSERT_TRUE(QDir().mkpath(tmp_.filePath("config")));
    // A plain file at the folder's path stops the folder from being made.
    QFile blocker(folder_);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("x");
    blocker.close();
    RegistryKey key("software\\Info");
    EXPECT_EQ(Message([&] { key.CreateKey(); }), "Failed to create key Info");
    EXPECT_EQ(Message([&] { key.WriteString("PhotoPath", "/p"); }), "Failed to create key Info");
    // After a failed write, reading still gives the empty text.
    EXPECT_EQ(key.ReadString("PhotoPath"), "");
    ASSERT_TRUE(QFile::remove(folder_));

    // The store cannot be replaced: a folder stands where it should be.
    ASSERT_TRUE(QDir().mkpath(StorePath()));
    EXPECT_EQ(Message([&] { key.WriteString("PhotoPath", "/p"); }),
              "Failed to set data for 'PhotoPath'");
    // The failed write leaves the folder standing in the store's place.
    EXPECT_TRUE(QFileInfo(StorePath()).isDir());
}
