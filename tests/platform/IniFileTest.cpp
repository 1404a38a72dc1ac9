// Tests of the INI file: names without case, trimmed values, GB18030 text, damaged files.
#include "TestSupport.h"
#include "base/Exception.h"
#include "vcl/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using vcl::TIniFile;

using testsupport::FileBytes;
using testsupport::WriteFileBytes;

namespace {

// Converts a UTF-8 literal to a QString, so expectations can be written as readable Chinese while
// the file on disk holds GB18030 bytes.
QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Names and texts in GB18030 bytes, spelled out so that the fixture does not depend on the codec.
#define CHENGXU "\xb3\xcc\xd0\xf2\xb2\xce\xca\xfd"  // 程序参数
#define DLLINFO "DLL\xd0\xc5\xcf\xa2"              // DLL信息
#define XUEJI "\xd1\xa7\xbc\xae\xd5\xd5\xc6\xac"    // 学籍照片
#define BEI13 "1.3\xb1\xb6"                         // 1.3倍
// A reader that scanned raw bytes for "]" would end the header "[癩]" at the trail byte; the
// fixture uses it to check that headers are split only on whole GB18030 characters.
#define LAI "\xb0\x5d"                              // 癩: its second byte is "]"
// Used as a key, so key matching must also treat both bytes as one character.
#define YIN "\x81\x5d"                              // 乚: its second byte is "]"

// The same string is used in the fixture and in the expectation, so the unterminated last line is
// compared byte for byte.
std::string LongValue()
{
    return std::string(3000, 'p');
}

// Covers a comment line, a key before any section, CRLF and bare LF endings, quoted values, a line
// without "=", a duplicate key, a whitespace-only line, a padded header, a second section with the
// same name, and a lone 0x80 byte in [Euro].
QByteArray ReadFixture()
{
    return QByteArray("; written by hand\r\n"
                      "orphan=outside any section\r\n"
                      "[" CHENGXU "]\r\n"
                      "m1.ComboBox1.Text = " XUEJI " \r\n"
                      "m1.Edit3.Text=" BEI13 "\n"
                      "Quoted=\"  spaced  \"\r\n"
                      "Single='x'\r\n"
                      "Mismatch=\"x'\r\n"
                      "Empty=\r\n"
                      "NoEquals\r\n"
                      "Int=12\r\nNeg=-5\r\nPlus=+7\r\nHex=0x1F\r\nHexUp=0X1f\r\nLetters=abc\r\n"
                      "Trail=12a\r\nInner=1 2\r\nBig=99999999999\r\nMax=2147483647\r\n"
                      "Min=-2147483648\r\nOver=2147483648\r\nHexMax=0x7FFFFFFF\r\n"
                      "HexOver=0xFFFFFFFF\r\nHexNeg=-0x10\r\nHexEmpty=0x\r\nSign=-\r\n"
                      "QuotedInt=\"42\"\r\nDollar=$10\r\n"
                      "Two=2\r\nZero=0\r\nWord=true\r\n"
                      "dup=first\r\ndup=second\r\n"
                      " \t\r\n"
                      "  [ " DLLINFO " ]  \r\n"
                      "ex.checkbox1.checked=0\r\n"
                      "[" LAI "]\r\n"
                      YIN "=trail bytes\r\n"
                      "[" CHENGXU "]\r\n"
                      "Later=only in the second copy\r\n"
                      "[Euro]\n"
                      "cp936=\x80\n"
                      "long=")
           + QByteArray::fromStdString(LongValue()); // no line end at the end of the file
}

} // namespace

TEST(IniFile, ReadSemantics)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("mysetfile.ini");
    WriteFileBytes(path, ReadFixture());
    // Constructing the object reads the file, and the reads below come from what it read.
    const TIniFile ini(path);
    EXPECT_EQ(ini.FileName(), path);

    const QString cx = U("程序参数");
    // Section and key names match without case and after trimming. Quotes are removed only as a
    // matching pair. "NoEquals" and "orphan" are not keys. For "dup" and the repeated section, the
    // first one found wins.
    struct StringCase { QString section; const char *key, *def, *want; } strings[] = {
        {cx, "m1.ComboBox1.Text", "d", "学籍照片"},
        {cx, "M1.COMBOBOX1.TEXT", "d", "学籍照片"},
        {U("  程序参数 "), "m1.ComboBox1.Text", "d", "学籍照片"},
        {cx, "m1.Edit3.Text", "d", "1.3倍"},       // LF line end
        {cx, "Quoted", "d", "  spaced  "},
        {cx, "Single", "d", "x"},
        {cx, "Mismatch", "d", "\"x'"},
        {cx, "Empty", "d", ""},
        {cx, "NoEquals", "d", "d"},
        {cx, "dup", "d", "first"},
        {cx, "Later", "d", "d"},                    // first section of a name wins
        {cx, "orphan", "d", "d"},
        {cx, "missing", "d", "d"},
        {U("dll信息"), "EX.CHECKBOX1.CHECKED", "d", "0"},
        {U("癩"), "乚", "d", "trail bytes"},
        {U("euro"), "cp936", "d", "€"},
        {U("missing"), "Empty", "d", "d"},
    };
    for (const auto &c : strings)
        EXPECT_EQ(ini.ReadString(c.section, U(c.key), U(c.def)), U(c.want)) << c.key;
    // A plain Latin section name also matches, and the final value keeps all 3000 bytes although
    // no line end follows it.
    EXPECT_EQ(ini.ReadString("Euro", "long", ""), QString::fromStdString(LongValue()));

    // The whole trimmed value must parse as a 32-bit decimal or 0x/0X hex number, otherwise the
    // default comes back. Over is 2147483647 + 1, so it gives -1. Min is written as -2147483647 -
    // 1 because the literal 2147483648 does not fit an int. QuotedInt has its quotes removed
    // before parsing.
    struct IntCase { const char *key; int def, want; } ints[] = {
        {"Int", -1, 12}, {"Neg", -1, -5}, {"Plus", -1, 7}, {"Hex", -1, 31}, {"HexUp", -1, 31},
        {"Letters", -1, -1}, {"Trail", -1, -1}, {"Inner", -1, -1}, {"Big", -1, -1},
        {"Max", -1, 2147483647}, {"Min", -1, -2147483647 - 1}, {"Over", -1, -1},
        {"HexMax", -1, 2147483647}, {"HexOver", -1, -1}, {"HexNeg", -1, -16},
        {"HexEmpty", -1, -1}, {"Sign", -1, -1}, {"QuotedInt", -1, 42}, {"Dollar", -1, -1},
        {"Empty", 390, 390}, {"missing", 480, 480},
    };
    for (const auto &c : ints)
        EXPECT_EQ(ini.ReadInteger(cx, c.key, c.def), c.want) << c.key;

    // Any nonzero integer reads as true, so Neg (-5) is true. "true" is not a number, so Word
    // returns whichever default is passed. An empty value also gives the default.
    struct BoolCase { const char *key; bool def, want; } bools[] = {
        {"Two", false, true}, {"Zero", true, false}, {"Neg", false, true}, {"Word", true, true},
        {"Word", false, false}, {"Empty", true, true}, {"missing", false, false},
        {"missing", true, true},
    };
    for (const auto &c : bools)
        EXPECT_EQ(ini.ReadBool(cx, c.key, c.def), c.want) << c.key << " " << c.def;

    // Finds the header written as "  [ DLL信息 ]  " through trimming and case folding, as "EURO"
    // finds "[Euro]".
    EXPECT_TRUE(ini.SectionExists(U("DLL信息")));
    EXPECT_TRUE(ini.SectionExists("EURO"));
    EXPECT_FALSE(ini.SectionExists(U("鼠标参数")));
    // "Empty=" counts as a value even though its text is empty. "Later" does not, because only the
    // first [程序参数] section is searched.
    EXPECT_TRUE(ini.ValueExists(cx, "empty"));
    EXPECT_FALSE(ini.ValueExists(cx, "NoEquals"));
    EXPECT_FALSE(ini.ValueExists(cx, "Later"));

    // No file, or a folder where the file should be: every read gives its default.
    for (const QString &p : {tmp.filePath("none.ini"), tmp.path()}) {
        const TIniFile none(p);
        EXPECT_EQ(none.ReadString(cx, "Int", "d"), "d");
        EXPECT_EQ(none.ReadInteger(cx, "Int", 5), 5);
        EXPECT_TRUE(none.ReadBool(cx, "Int", true));
        EXPECT_FALSE(none.SectionExists(cx));
        EXPECT_FALSE(none.ValueExists(cx, "Int"));
    }
}

TEST(IniFile, WritesReplaceAppendAndKeepOtherLines)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("mysetfile.ini");
    // Mixes CRLF and LF endings, a line with bytes that are not valid GB18030, and a last line
    // with no line end; all of them must survive the writes.
    WriteFileBytes(path, "[" CHENGXU "]\r\n"
                   "a=1\r\n"
                   "  B = 2 \r\n"
                   "\r\n"
                   "[" DLLINFO "]\n"
                   "ex.Edit7.Text=\xd1\xa7\n"
                   "odd line \xff\xff\n"
                   "[" LAI "]\r\n"
                   "x=1");
    TIniFile ini(path);
    // "b" matches "  B = 2 " without case. The line is rewritten trimmed as "B=20" and keeps the
    // key's spelling from the file.
    ini.WriteInteger(U("程序参数"), "b", 20);              // replaced in place, spelling kept
    // A new key goes after the last key line of its section, so it lands before the blank line,
    // not after it.
    ini.WriteString(U("程序参数"), "c", U("学籍照片"));    // appended after the last key
    // Before "y=1" is appended, "\r\n" is added to the unterminated "x=1".
    ini.WriteBool(U("癩"), "y", true);                     // last line had no line end
    // A missing section is appended at the end of the file with CRLF endings; brackets and dots
    // inside a key are allowed.
    ini.WriteBool(U("鼠标参数"), "strname1[0].col", false); // new section
    ini.WriteInteger(U("鼠标参数"), "strname1[0].sunxu", -5);
    // Lines that were not written keep their bytes, including bare LF endings and the 0xff bytes.
    EXPECT_EQ(FileBytes(path), QByteArray("[" CHENGXU "]\r\n"
                                        "a=1\r\n"
                                        "B=20\r\n"
                                        "c=" XUEJI "\r\n"
                                        "\r\n"
                                        "[" DLLINFO "]\n"
                                        "ex.Edit7.Text=\xd1\xa7\n"
                                        "odd line \xff\xff\n"
                                        "[" LAI "]\r\n"
                                        "x=1\r\n"
                                        "y=1\r\n"
                                        "[\xca\xf3\xb1\xea\xb2\xce\xca\xfd]\r\n" // 鼠标参数
                                        "strname1[0].col=0\r\n"
                                        "strname1[0].sunxu=-5\r\n"));
}

TEST(IniFile, NewFileRoundTripsEveryCharacter)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("mysetfile.ini");
    TIniFile ini(path);
    // Holds a character outside the BMP plus "]", "=" and a quote, all of which must round-trip
    // unquoted.
    const QString folder = U("/home/王/€ 𠀀 癩]=\"x");
    // 5000 two-byte characters, so one value of 10000 bytes.
    const QString longValue(5000, QChar(u'长'));
    ini.WriteString(U("程序参数"), "m1.Edit2.Text", folder);
    // An empty string is stored as "key=" and reads back as "", not as the default.
    ini.WriteString(U("程序参数"), "m9.Edit4.Text", "");
    ini.WriteString(U("程序参数"), "long", longValue);

    const QByteArray bytes = FileBytes(path);
    // The new file starts directly with the header, with no byte order mark, and values are stored
    // raw in GB18030.
    EXPECT_TRUE(bytes.startsWith("[" CHENGXU "]\r\n"
                                 "m1.Edit2.Text=/home/\xcd\xf5/\xa2\xe3 \x95\x32\x82\x36 " LAI "]=\"x\r\n"
                                 "m9.Edit4.Text=\r\n"
                                 "long="))
        << bytes.left(80).toHex().constData();
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // Four line ends: the header and three keys, so neither long value was split across lines.
    EXPECT_EQ(bytes.count('\n'), 4);
    EXPECT_EQ(ini.ReadString(U("程序参数"), "m1.Edit2.Text", "d"), folder);
    EXPECT_EQ(ini.ReadString(U("程序参数"), "m9.Edit4.Text", "d"), "");
    EXPECT_EQ(ini.ReadString(U("程序参数"), "long", "d"), longValue);
}

TEST(IniFile, FailedWriteThrowsAndChangesNothing)
{
    QTemporaryDir tmp;
    // A regular file stands where a folder is needed, so no file can be created below it.
    // dirTarget puts a folder at the ini file's own name.
    const QString blocker = tmp.filePath("plain");
    WriteFileBytes(blocker, "not a folder");
    const QString dirTarget = tmp.filePath("folder.ini");
    ASSERT_TRUE(QDir().mkdir(dirTarget));

    for (const QString &path : {blocker + "/mysetfile.ini", dirTarget}) {
        TIniFile ini(path);
        try {
            ini.WriteString(U("程序参数"), "k", "v");
            ADD_FAILURE() << "no exception for " << path.toStdString();
        } catch (const vcl::Exception &e) {
            // Both failures report the same message built from the path as given.
            EXPECT_EQ(e.Message(), "Unable to write to " + path);
        }
    }
    // Neither failed attempt changed the blocker or the folder or left any other file in the
    // directory.
    EXPECT_EQ(FileBytes(blocker), "not a folder");
    EXPECT_TRUE(QFileInfo(dirTarget).isDir());
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"folder.ini", "plain"}));
}

TEST(IniFile, WriteCutShortByTheDiskLeavesTheOldFile)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("mysetfile.ini");
    const QByteArray old = "[" DLLINFO "]\r\nex.SpinEdit1.Value=1\r\n";
    WriteFileBytes(path, old);
    TIniFile ini(path);

    // A file size limit makes the write fail half way, as a full disk would.
    bool thrown = false;
    {
        // If the limit could not be applied, the write would succeed; asserting stops the test
        // here instead of reporting a misleading mismatch below.
        testsupport::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.Active());
        try {
            // 10000 bytes of value cannot fit under the 4096-byte limit.
            ini.WriteString(U("程序参数"), "m1.Edit2.Text", QString(10000, QLatin1Char('x')));
        } catch (const vcl::Exception &e) {
            // Counts only the write-failure message, not some other exception.
            thrown = e.Message() == "Unable to write to " + path;
        }
    }

    EXPECT_TRUE(thrown);
    // The half-written attempt leaves the old bytes and no extra file beside them.
    EXPECT_EQ(FileBytes(path), old);
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"mysetfile.ini"}));
}

TEST(IniFile, RefusesWhatTheFormCannotHold)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("mysetfile.ini");
    const QByteArray old = "[s]\r\nk=1\r\n";
    WriteFileBytes(path, old);
    TIniFile ini(path);
    // Line breaks or a NUL in a value, a key with "=", a leading "[" or no text, and a section
    // with "]", a line break or no text could not be read back as written, so each write must
    // throw.
    struct Case { const char *section, *key; QString value; } cases[] = {
        {"s", "k", "a\nb"}, {"s", "k", "a\rb"}, {"s", "k", QString("a") + QChar(0)},
        {"s", "k=j", "v"}, {"s", "[k", "v"}, {"s", "", "v"}, {"s]", "k", "v"}, {"", "k", "v"},
        {"s\n[t", "k", "v"},
    };
    for (const auto &c : cases)
        EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), vcl::Exception) << c.key;
    // Every refusal happens before anything is written.
    EXPECT_EQ(FileBytes(path), old);
}

TEST(IniFile, RewriteKeepsTheFileMode)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("mysetfile.ini");
    WriteFileBytes(path, "[s]\r\nk=1\r\n");
    const auto mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, mode));
    TIniFile(path).WriteString("s", "k", "2");
    // 0x7077 covers the owner, group and other bits and ignores Qt's user bits, which depend on
    // who runs the test.
    EXPECT_EQ(QFile::permissions(path) & 0x7077, mode & 0x7077);
    EXPECT_EQ(FileBytes(path), "[s]\r\nk=2\r\n");
}

TEST(IniFile, ValueEndsAtANulAndTheRewrittenLineLosesIt)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("mysetfile.ini");
    // In "a" a NUL is followed by more text; "b"'s value starts with a NUL; in "q" a NUL sits
    // before the closing quote.
    static const char before[] = "[s]\r\na= /\xd5\xd5\0tail \r\nb=\0x\r\nq=\"v\0\"\r\nc=3\r\n";
    static const char after[] = "[s]\r\na=/\xd5\xd5\r\nb=\0x\r\nq=\"v\0\"\r\nc=3\r\n";
    WriteFileBytes(path, QByteArray(before, sizeof before - 1));
    TIniFile ini(path);
    // " /照\0tail " is cut at the NUL and trimmed to "/照".
    EXPECT_EQ(ini.ReadString("s", "a", "d"), U("/照"));
    EXPECT_EQ(ini.ReadString("s", "b", "d"), "");
    // The NUL cuts off the closing quote, so there is no matching pair and the opening quote
    // stays.
    EXPECT_EQ(ini.ReadString("s", "q", "d"), "\"v");
    EXPECT_EQ(ini.ReadString("s", "c", "d"), "3");
    // Writing back the value it read rewrites only line "a", which drops the NUL and tail; the
    // other lines with NULs keep every byte.
    ini.WriteString("s", "a", ini.ReadString("s", "a", "d"));
    EXPECT_EQ(FileBytes(path), QByteArray(after, sizeof after - 1));
}

TEST(IniFile, OnlyARegularFileOfAtMostOneMebibyteIsRead)
{
    QTemporaryDir tmp;
    const QByteArray text = "[s]\r\nk=1\r\n";
    const QString target = tmp.filePath("target.ini");
    // Builds a file of exactly size bytes: "; " (2) + filler + "\r\n" (2) + text. For size 20 and
    // the 10-byte text, the filler is 6 bytes.
    auto padded = [&](qint64 size) { return "; " + QByteArray(size - text.size() - 4, 'x') + "\r\n" + text; };
    // What a write does: replace the name with a new file, write in place, refuse it (a file over
    // the limit, or one the write would take past it, is reported and kept), or fail (a folder).
    enum class Write { Replaces, InPlace, TooLarge, Fails };
    // damaged means every read gives its default and SectionExists is false.
    struct Case {
        const char *what;
        std::function<void(const QString &)> make;
        bool damaged;
        Write write;
    } cases[] = {
        {"file under the limit", [&](const QString &p) { WriteFileBytes(p, padded(TIniFile::kMaxFileSize - 8)); }, false, Write::InPlace},
        {"file at the limit", [&](const QString &p) { WriteFileBytes(p, padded(TIniFile::kMaxFileSize)); }, false, Write::TooLarge},
        {"link to a file", [&](const QString &p) { WriteFileBytes(target, text); QFile::link(target, p); }, false, Write::InPlace},
        {"file over the limit", [&](const QString &p) { WriteFileBytes(p, padded(TIniFile::kMaxFileSize + 1)); }, true, Write::TooLarge},
        {"pipe", [](const QString &p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }, true, Write::Replaces},
        {"link to /dev/zero", [](const QString &p) { QFile::link("/dev/zero", p); }, true, Write::Replaces},
        {"link to nothing", [&](const QString &p) { QFile::remove(target); QFile::link(target, p); }, true, Write::Replaces},
        {"folder", [](const QString &p) { QDir().mkdir(p); }, true, Write::Fails},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = tmp.filePath("mysetfile.ini");
        // Clears what the previous case left behind: a file, a folder, or the link's target.
        QFile::remove(path);
        QDir().rmdir(path);
        QFile::remove(target);
        c.make(path);
        TIniFile ini(path);
        // A file of exactly kMaxFileSize is read normally, and only one byte more marks it as
        // damaged and TooLarge; a write that would take the first past the limit is still refused.
        EXPECT_EQ(ini.Damaged(), c.damaged);
        EXPECT_EQ(ini.TooLarge(), c.damaged && c.write == Write::TooLarge);
        EXPECT_EQ(ini.ReadInteger("s", "k", 7), c.damaged ? 7 : 1);
        EXPECT_EQ(ini.SectionExists("s"), !c.damaged);

        const bool link = QFileInfo(path).isSymLink();
        // Only a regular file is read for comparison; reading a pipe with no writer or /dev/zero
        // would block or never end.
        const QByteArray before = QFileInfo(path).isFile() ? FileBytes(path) : QByteArray();
        QString failure;
        try {
            ini.WriteInteger("s", "w", 2);
        } catch (const vcl::Exception &e) {
            failure = e.Message();
        }
        switch (c.write) {
        case Write::Fails:
            EXPECT_EQ(failure, "Unable to write to " + path);
            EXPECT_TRUE(QFileInfo(path).isDir());
            break;
        case Write::TooLarge:
            // Refusing an oversized file uses its own message, unlike the plain write failure, and
            // leaves the bytes as they were.
            EXPECT_EQ(failure, QString::fromUtf8("无法写入设置文件") + path + QString::fromUtf8(":文件超过1MB的上限."));
            EXPECT_EQ(FileBytes(path), before);
            break;
        case Write::Replaces:
            // The name itself holds the new file; a link's target is not written.
            EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
            // The pipe or link is replaced by a regular file holding only the new section, and
            // that file reads back undamaged.
            EXPECT_FALSE(QFileInfo(path).isSymLink());
            EXPECT_EQ(FileBytes(path), "[s]\r\nw=2\r\n");
            EXPECT_FALSE(TIniFile(path).Damaged());
            break;
        case Write::InPlace:
            // Written in place (through a link to a file).
            EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
            // A link to a regular file stays a link, and the key is appended to its target.
            EXPECT_EQ(QFileInfo(path).isSymLink(), link);
            EXPECT_TRUE(FileBytes(path).endsWith("[s]\r\nk=1\r\nw=2\r\n"));
            break;
        }
    }
    EXPECT_FALSE(QFileInfo::exists(target)) << "the link to nothing was followed";
    // Replacing the link to /dev/zero did not write to the device.
    EXPECT_TRUE(QFileInfo("/dev/zero").exists() && !QFileInfo("/dev/zero").isFile());
    // No temporary files are left over from any case.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"mysetfile.ini"}));
}

// A batch applies its keys to the file as read when it was made and writes once: a file just
// under the limit that the keys would take past it keeps every byte, and a key that the form
// cannot hold leaves the keys before it written, the later ones not.
TEST(IniFile, BatchWritesAllItsKeysAtOnceFromTheFileAsRead)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("mysetfile.ini");
    const QByteArray text = "[s]\r\nk=1\r\n";
    WriteFileBytes(path, text);
    {
        TIniFile ini(path);
        // The batch takes the file's content as read by ini at this point.
        TIniFile::Batch batch(ini);
        batch.WriteInteger("s", "a", 1);
        batch.WriteString(U("程序参数"), "b", U("二"));
        batch.WriteBool("s", "k", false);
        // Changed behind the batch's back: the batch writes from what it read.
        WriteFileBytes(path, "[other]\r\nx=9\r\n");
        batch.Commit();
    }
    // "k" is replaced in place, "a" follows it, the new section is appended, and "[other]" is
    // gone.
    EXPECT_EQ(FileBytes(path), "[s]\r\nk=0\r\na=1\r\n[" CHENGXU "]\r\nb=\xb6\xfe\r\n");

    {
        TIniFile ini(path);
        TIniFile::Batch batch(ini);
        batch.WriteInteger("s", "c", 3);
        // The batch is then destroyed without Commit, yet "c=3" from before the refused key is
        // written.
        EXPECT_THROW(batch.WriteString("s", "bad=key", "x"), vcl::Exception);
    }
    EXPECT_TRUE(FileBytes(path).endsWith("a=1\r\nc=3\r\n[" CHENGXU "]\r\nb=\xb6\xfe\r\n"));

    // The file is kMaxFileSize - 586 bytes. The 50 lines "keyN=value\r\n" add 10×12 + 40×13 = 640
    // bytes, which is 54 over the limit.
    const QByteArray full = "; " + QByteArray(TIniFile::kMaxFileSize - 600, 'x') + "\r\n" + text;
    WriteFileBytes(path, full);
    TIniFile ini(path);
    TIniFile::Batch batch(ini);
    for (int i = 0; i < 50; ++i)
        batch.WriteString("s", QStringLiteral("key%1").arg(i), QStringLiteral("value"));
    // The whole batch is refused, so not even the first keys reach the file.
    EXPECT_THROW(batch.Commit(), vcl::Exception);
    EXPECT_EQ(FileBytes(path), full);
}
