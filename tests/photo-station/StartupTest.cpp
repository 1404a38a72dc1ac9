// The photo station's start and settings file, the main window's hints, folders and devices.
#include "GridInput.h"
#include "TestSupport.h"
#include "KameritFixture.h"

#include "FolderPicker.h"

#include "base/Gb18030.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThread>

#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

using namespace vcl;

namespace {
// Returns the whole file, or an empty array when it cannot be opened, so a missing file and an
// empty one compare equal.
QByteArray Bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class StartupTest : public KameritTest {};

TEST_F(StartupTest, FirstStartWritesDefaultsAndTicksTheDefaultNamingSlots)
{
    // Notes whether the about window was already showing when the message box came; onRecord runs
    // for each record the scripted UI takes.
    bool aboutShownBeforeMessage = false;
    ui.onRecord = [&](const ScriptedUi::Record &r) {
        if (r.kind == QLatin1String("message"))
            aboutShownBeforeMessage = Form3->IsShowing();
    };
    Start();
    // No settings file exists before this start, so the lost-file message is the only box.
    EXPECT_EQ(ui.Texts(), QStringList{QStringLiteral("环境变量存储文件丢失,系统恢复初始值")});
    EXPECT_TRUE(aboutShownBeforeMessage);
    EXPECT_EQ(Form1->Caption(), QStringLiteral("FotavelV6.4"));
    EXPECT_EQ(Form3->Label1->Caption(), QStringLiteral("FotavelV6.4"));

    // Reads back the defaults that the first start wrote. The fallback "x" or 0 tells a missing
    // key apart from a written empty or zero value.
    TIniFile ini(IniPath());
    const QString s = QStringLiteral("程序参数");
    EXPECT_EQ(ini.ReadString(s, "m1.ComboBox1.Text", "x"), QStringLiteral("学籍照片"));
    EXPECT_EQ(ini.ReadInteger(s, "m1.RzPanel1.Width", 0), 390);
    EXPECT_EQ(ini.ReadInteger(s, "m1.Image3.Height", 0), 480);
    EXPECT_EQ(ini.ReadString(s, "m1.Edit2.Text", "x"), QString());
    EXPECT_EQ(ini.ReadString(s, "m1.Edit3.Text", "x"), QStringLiteral("1.3倍"));
    EXPECT_EQ(ini.ReadInteger(s, "m1.TrackBar1.Position", 0), 130);
    EXPECT_EQ(ini.ReadString(s, "m2.Edit1.Text", "x"), QStringLiteral("94"));
    EXPECT_EQ(ini.ReadString(s, "m9.CheckBox1.Checked", "x"), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(s, "m9.CheckBox2.Checked", "x"), QStringLiteral("0"));
    EXPECT_EQ(ini.ReadString(s, "m9.Edit3.Text", "x"), QStringLiteral("FILE*"));
    EXPECT_EQ(ini.ReadInteger(s, "m11.TrackBarRed.Position", 9), 0);
    EXPECT_EQ(ini.ReadString(s, "m12.Edit1.Text", "x"), QStringLiteral("_"));
    EXPECT_EQ(ini.ReadInteger(s, "m12.SpinEdit1.Value", 0), 3);
    EXPECT_EQ(ini.ReadInteger(s, "m13.SpinEdit3.Value", 0), 381);
    EXPECT_EQ(ini.ReadInteger(s, "m13.SpinEdit4.Value", 0), 60);
    // 26 + 24 keys, slots free but those of the default rules.
    const QString text = QString::fromUtf8(Bytes(IniPath()));
    // Counting '=' works as a key count only because none of the default values written holds '='.
    EXPECT_EQ(text.count(QLatin1Char('=')), 50);
    const QString m = QStringLiteral("鼠标参数");
    // The fallback 9 shows that these keys are written, and that free slots hold col -1 and sunxu
    // 0, as strname1[0] does.
    EXPECT_EQ(ini.ReadInteger(m, "strname1[5].col", 9), 2);
    EXPECT_EQ(ini.ReadInteger(m, "strname2[3].col", 9), 5);
    EXPECT_EQ(ini.ReadInteger(m, "strname2[4].sunxu", 9), 2);
    EXPECT_EQ(ini.ReadInteger(m, "strname1[0].col", 9), -1);
    EXPECT_EQ(ini.ReadInteger(m, "strname1[0].sunxu", 9), 0);

    // The rule grids tick the default slots: column 2 for rule 1, columns 0, 3 and 5 for rule 2.
    // clickcount1 and clickcount2 equal the number of ticks in each grid.
    EXPECT_EQ(Form12->StringGrid1->Cell(2, 1), QStringLiteral("√"));
    for (int c : {0, 3, 5})
        EXPECT_EQ(Form12->StringGrid2->Cell(c, 1), QStringLiteral("√")) << c;
    EXPECT_EQ(Form12->StringGrid2->Cell(1, 1), QString());
    EXPECT_EQ(clickcount1, 1);
    EXPECT_EQ(clickcount2, 3);
    // The group caption joins the combo text with the crop panel's width and height: 学籍照片 and
    // 390*480.
    EXPECT_EQ(Form1->RzGroupBox2->Caption(), QStringLiteral("学籍照片:390*480"));
    EXPECT_FALSE(Form1->RzBitBtn4->Enabled());
    for (int c = 1; c <= 6; ++c)
        EXPECT_FALSE(Form1->StringGrid1->Cell(c, 0).isEmpty());
    EXPECT_EQ(Form1->StringGrid1->Cell(2, 0), QStringLiteral("姓别"));
    // 20 is the roster grid's starting row count.
    EXPECT_EQ(Form1->StringGrid1->RowCount(), 20);
}

// The about window is answered from the keyboard: Tab leaves the text for "我同意", whatever
// holds the focus, and Return presses it.
TEST_F(StartupTest, AboutWindowIsAnsweredFromTheKeyboard)
{
    Start();
    ASSERT_TRUE(Form3->IsShowing());
    // Key events reach a focus widget only in the active window; without waiting for activation,
    // focusWidget could be a different widget or null.
    Form3->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form3->Widget()));
    Form3->Memo1->SetFocus();
    // Keeps the memo text so the test can show that Tab moved the focus and put no tab character
    // into the text.
    const QString text = Form3->Memo1->Lines().Text();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(Form3->Button1->Focused());
    EXPECT_EQ(Form3->Memo1->Lines().Text(), text);
    // Return on the focused button closes the about window and leaves the main window up.
    QTest::keyClick(Form3->Button1->Widget(), Qt::Key_Return);
    EXPECT_FALSE(Form3->IsShowing());
    EXPECT_TRUE(Form1->IsShowing());
}

TEST_F(StartupTest, StartWithSettingsFileIsSilentAndWritesNothing)
{
    {
        // The inner scope ends this TIniFile before the program starts and reads the file.
        TIniFile ini(IniPath());
        ini.WriteString(QStringLiteral("程序参数"), "m1.ComboBox1.Text", QStringLiteral("自定义"));
        ini.WriteInteger(QStringLiteral("程序参数"), "m1.RzPanel1.Width", 300);
        ini.WriteInteger(QStringLiteral("程序参数"), "m1.RzPanel1.Height", 400);
        // Values the program must cope with: letters where a number belongs, 2 for a check box,
        // and both mode boxes given at once (2 and 0).
        ini.WriteString(QStringLiteral("程序参数"), "m13.SpinEdit3.Value", QStringLiteral("abc"));
        ini.WriteString(QStringLiteral("程序参数"), "m12.CheckBox1.Checked", QStringLiteral("2"));
        ini.WriteString(QStringLiteral("程序参数"), "m9.CheckBox2.Checked", QStringLiteral("2"));
        ini.WriteString(QStringLiteral("程序参数"), "m9.CheckBox3.Checked", QStringLiteral("0"));
        ini.WriteInteger(QStringLiteral("鼠标参数"), "strname1[4].col", 0);
        ini.WriteInteger(QStringLiteral("鼠标参数"), "strname1[4].sunxu", 5);
        ini.WriteInteger(QStringLiteral("鼠标参数"), "strname1[5].col", 3);
        ini.WriteInteger(QStringLiteral("鼠标参数"), "strname1[5].sunxu", 6);
    }
    // Snapshot of the file, to prove that a start with an existing file writes nothing back.
    const QByteArray before = Bytes(IniPath());
    Start();
    EXPECT_TRUE(ui.records.isEmpty());
    EXPECT_EQ(Bytes(IniPath()), before);
    EXPECT_EQ(Form1->RzGroupBox2->Caption(), QStringLiteral("自定义:300*400"));
    EXPECT_EQ(Form13->SpinEdit3->Value(), 381);       // letters: the default
    EXPECT_TRUE(Form12->CheckBox1->Checked());         // 2 counts as true
    EXPECT_TRUE(Form9->CheckBox2->Checked());
    EXPECT_FALSE(Form9->CheckBox3->Checked());         // the mode pair stays exclusive
    // Edit3 is enabled because CheckBox2 counts as checked.
    EXPECT_TRUE(Form9->Edit3->Enabled());
    // Rule 1 as the file holds it; rule 2, of which the file holds no part, the default.
    EXPECT_EQ(Form1->strname1[4].col, 0);
    EXPECT_EQ(Form1->strname1[4].sunxu, 5);
    EXPECT_EQ(Form1->strname1[5].col, 3);
    EXPECT_EQ(Form1->strname1[5].sunxu, 6);
    EXPECT_EQ(Form1->strname1[0].col, -1);
    EXPECT_EQ(clickcount1, 6);
    // Rule 2 gets the default slots and count, the same as on a first start.
    EXPECT_EQ(Form1->strname2[3].col, 5);
    EXPECT_EQ(Form1->strname2[5].col, 0);
    EXPECT_EQ(clickcount2, 3);
}

TEST_F(StartupTest, SaveSettingsWritesEveryKeyAndKeepsOtherSections)
{
    {
        TIniFile ini(IniPath());
        // A section the program does not own must survive the save, and the track bar position
        // read at start (150) is written back unchanged.
        ini.WriteString(QStringLiteral("DLL信息"), "ex.Edit7.Text", QStringLiteral("学生基础信息"));
        ini.WriteInteger(QStringLiteral("程序参数"), "m1.TrackBar1.Position", 150);
    }
    Start();
    Form1->Edit2->SetText(QStringLiteral("/照片/一班"));
    // A negative position has to be written as it is.
    Form11->TrackBarBlue->SetPosition(-40);
    Form1->Button4->Click();
    EXPECT_TRUE(ui.records.isEmpty());
    TIniFile ini(IniPath());
    EXPECT_EQ(ini.ReadString(QStringLiteral("DLL信息"), "ex.Edit7.Text", "x"), QStringLiteral("学生基础信息"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("程序参数"), "m1.TrackBar1.Position", 0), 150);
    EXPECT_EQ(ini.ReadString(QStringLiteral("程序参数"), "m1.Edit2.Text", "x"), QStringLiteral("/照片/一班"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("程序参数"), "m11.TrackBarBlue.Position", 0), -40);
    // 51 means the program's own 50 keys plus the one key in DLL信息.
    EXPECT_EQ(QString::fromUtf8(Bytes(IniPath())).count(QLatin1Char('=')), 51);
}

TEST_F(StartupTest, SaveSettingsThatCannotWriteShowsTheErrorBox)
{
    // A regular file where the program folder should be: no write can succeed, even as root.
    QFile blocker(dir.filePath("blocked"));
    // An empty regular file named "blocked" means no path under it can be created, because that
    // path component is not a folder.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Start();
    // Clears the start's records, so only the save's error is counted.
    ui.Clear();
    SetProgramFolder(dir.filePath("blocked"));
    Form1->Button4->Click();
    ASSERT_EQ(ui.Texts(QStringLiteral("error")).size(), 1);
    // Only the start of the text is checked, because the rest holds the path.
    EXPECT_TRUE(ui.Texts(QStringLiteral("error")).first().startsWith(QStringLiteral("Unable to write to ")));
}

TEST_F(StartupTest, DamagedSettingsFiles)
{
    const QString section = QStringLiteral("程序参数");
    const QString lost = QStringLiteral("环境变量存储文件丢失,系统恢复初始值");
    // Turns a UTF-8 literal into GB18030 bytes, the encoding in which these cases write the
    // settings file.
    auto gb = [](const char *utf8) { return win32::EncodeGb18030(QString::fromUtf8(utf8)); };
    // An ASSERT inside these lambdas ends only the lambda; the failure is still recorded for the
    // test.
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    // Fills roster row 1, makes it current and builds the photo name from the naming rules,
    // returning the name from Edit1.
    auto student = [] {
        Form1->StringGrid1->SetRow(1, {"1", "张三", "男", "N1", "一班", "", "S1"});
        Form1->StringGrid1->SetCurrentRow(1);
        BuildPhotoName();
        return Form1->Edit1->Text();
    };
    struct Case {
        const char *what;
        std::function<void(const QString &)> make;
        bool firstStart; // the file counts as lost: message, defaults, a new file
        std::function<void()> check;
    } cases[] = {
        {"pipe", [](const QString &p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0); }, true,
         nullptr},
        {"link to /dev/zero", [](const QString &p) { ASSERT_TRUE(QFile::link("/dev/zero", p)); }, true,
         nullptr},
        {"NUL in a value",
         [&](const QString &p) { write(p, gb("[程序参数]\r\nm1.Edit2.Text=/照片") + QByteArray("\0tail\r\n", 7)); },
         false,
         [&] {
             EXPECT_EQ(Form1->Edit2->Text(), QStringLiteral("/照片"));
             // Saving again must write the value as it was cut at the NUL.
             Form1->Button4->Click(); // "保存设置" writes again
             EXPECT_TRUE(ui.records.isEmpty());
             EXPECT_EQ(TIniFile(IniPath()).ReadString(section, "m1.Edit2.Text", "x"), QStringLiteral("/照片"));
         }},
        {"negative and too large order numbers",
         [&](const QString &p) {
             // Rule 1 with order numbers -1 and 7. Then the name uses only the ID column: N1 is
             // row 1's value in that column, the preview reads 身份证号.JPG, and slot column 0 stays
             // unticked.
             write(p, gb("[鼠标参数]\r\nstrname1[0].col=0\r\nstrname1[0].sunxu=-1\r\n"
                         "strname1[1].col=3\r\nstrname1[1].sunxu=7\r\n"));
         },
         false,
         [&] {
             EXPECT_EQ(student(), QStringLiteral("N1.JPG"));
             Form12->ShowForm();
             EXPECT_EQ(Form12->Label5->Caption(), QStringLiteral("身份证号.JPG"));
             EXPECT_EQ(Form12->StringGrid1->Cell(0, 1), QString());
         }},
        {"crop box under 1 pixel",
         [&](const QString &p) {
             // A width of 0 for the panel and -3 or 0 for the image: the 单寸照片 size, 375*568, takes
             // over for both boxes and for the caption.
             write(p, gb("[程序参数]\r\nm1.ComboBox1.Text=单寸照片\r\nm1.RzPanel1.Width=0\r\n"
                         "m1.RzPanel1.Height=480\r\nm1.Image3.Width=-3\r\nm1.Image3.Height=0\r\n"));
         },
         false,
         [] {
             EXPECT_EQ(Form1->RzPanel1->BoundsRect().size(), QSize(375, 568));
             EXPECT_EQ(Form1->Image3->BoundsRect().size(), QSize(375, 568));
             EXPECT_EQ(Form1->RzGroupBox2->Caption(), QStringLiteral("单寸照片:375*568"));
         }},
        {"custom crop result under 1 pixel",
         [&](const QString &p) {
             // The custom panel size 300x400 is valid, but the image width 0 is not, so the image
             // takes the panel's size.
             write(p, gb("[程序参数]\r\nm1.ComboBox1.Text=自定义\r\nm1.RzPanel1.Width=300\r\n"
                         "m1.RzPanel1.Height=400\r\nm1.Image3.Width=0\r\nm1.Image3.Height=400\r\n"));
         },
         false,
         [] {
             EXPECT_EQ(Form1->RzPanel1->BoundsRect().size(), QSize(300, 400));
             EXPECT_EQ(Form1->Image3->BoundsRect().size(), QSize(300, 400));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case begins with no file and no records, and DestroyForms at the end lets the next
        // Start build fresh windows.
        QFile::remove(IniPath());
        ui.Clear();
        c.make(IniPath());
        Start();
        if (c.firstStart) {
            EXPECT_EQ(ui.Texts(), QStringList{lost});
            EXPECT_EQ(Form1->TrackBar1->Position(), 130);
            EXPECT_EQ(Form1->RzPanel1->Width(), 390);
            // The name itself now holds the defaults; /dev/zero is untouched.
            const QFileInfo info(IniPath());
            // The name must now be a regular file and not a link; writing through the link would
            // have aimed at /dev/zero.
            EXPECT_TRUE(info.isFile() && !info.isSymLink());
            EXPECT_EQ(QString::fromUtf8(Bytes(IniPath())).count(QLatin1Char('=')), 50);
            EXPECT_EQ(TIniFile(IniPath()).ReadInteger(section, "m1.TrackBar1.Position", 0), 130);
        } else {
            EXPECT_TRUE(ui.records.isEmpty()) << ui.Texts().join(' ').toStdString();
        }
        if (c.check)
            c.check();
        Application->DestroyForms();
    }
    // /dev/zero is still a device after every case.
    EXPECT_FALSE(QFileInfo("/dev/zero").isFile());
}

// A settings file near its size limit: "保存设置" writes all its keys into one new file made from
// the file as read at its start; when that file would pass the limit, the save is reported and
// the file keeps every byte. A file over the limit at start is reported, not emptied.
TEST_F(StartupTest, SettingsFileNearItsSizeLimit)
{
    // The filler comes after "; " in a section the program does not own, so it adds bytes but no
    // keys.
    const QByteArray head = win32::EncodeGb18030(QStringLiteral("[程序参数]\r\nm1.TrackBar1.Position=150\r\n[其他]\r\n; "));
    // Makes a file of exactly size bytes: the head, size - head - 2 bytes of 'x', and CRLF. For
    // kMaxFileSize - 4000 that leaves about 4000 bytes of room.
    auto sized = [&](qint64 size) { return head + QByteArray(size - head.size() - 2, 'x') + "\r\n"; };
    auto write = [&](const QByteArray &bytes) {
        QFile f(IniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    const QString tooLarge = QStringLiteral("无法写入设置文件") + IniPath() + QStringLiteral(":文件超过1MB的上限.");

    // Room for the keys: all 50 are written, the rest of the file stays.
    write(sized(TIniFile::kMaxFileSize - 4000));
    Start();
    EXPECT_TRUE(ui.records.isEmpty());
    EXPECT_EQ(Form1->TrackBar1->Position(), 150);
    Form1->TrackBar1->SetPosition(160);
    Form1->Button4->Click();
    EXPECT_TRUE(ui.records.isEmpty()) << ui.Texts().join(' ').toStdString();
    const QByteArray saved = Bytes(IniPath());
    // The head's one key is replaced and not repeated, so the count stays at 50 while the filler
    // stays whole.
    EXPECT_EQ(saved.count('='), 50);
    EXPECT_TRUE(saved.contains(QByteArray(TIniFile::kMaxFileSize - 4000 - head.size() - 2, 'x')));
    EXPECT_EQ(TIniFile(IniPath()).ReadInteger(QStringLiteral("程序参数"), "m1.TrackBar1.Position", 0), 160);
    Application->DestroyForms();

    // No room: the save is reported and the file kept.
    ui.Clear();
    // 500 bytes of room is too little for the 50 keys.
    const QByteArray full = sized(TIniFile::kMaxFileSize - 500);
    write(full);
    Start();
    EXPECT_TRUE(ui.records.isEmpty());
    Form1->Button4->Click();
    EXPECT_EQ(ui.Texts(QStringLiteral("error")), QStringList{tooLarge});
    EXPECT_EQ(Bytes(IniPath()), full);
    Application->DestroyForms();

    // Over the limit at start: reported, the defaults in force, the file kept.
    ui.Clear();
    // One byte over the limit: the start warns and falls back to the default 130 instead of the
    // head's 150, and a save is refused in the same way.
    const QByteArray over = sized(TIniFile::kMaxFileSize + 1);
    write(over);
    Start();
    EXPECT_EQ(ui.Texts(), QStringList{QStringLiteral("设置文件") + IniPath()
                                      + QStringLiteral("超过1MB,无法读取,所有参数暂用初始值;该文件保持原样,请检查或删除它.")});
    EXPECT_EQ(Form1->TrackBar1->Position(), 130);
    ui.Clear();
    Form1->Button4->Click();
    EXPECT_EQ(ui.Texts(QStringLiteral("error")), QStringList{tooLarge});
    EXPECT_EQ(Bytes(IniPath()), over);
}

namespace {

// A file with a modification time `seconds` from now (negative: in the past).
void WriteAged(const QString &path, int seconds)
{
    // Writes the file, then sets both its access time (times[0]) and its modification time
    // (times[1]) to now plus seconds; flag 0 follows links.
    testsupport::WriteFileBytes(path, "partial");
    timespec times[2] = {};
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec += seconds;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace

// A run killed in the middle of a write left temporary files behind: the next start removes them
// from the program folder and from the photo folder that the settings name, and a folder picked
// later loses its own when it is picked. A newer one (a write of another running program) and
// the photos stay.
TEST_F(StartupTest, StaleTemporaryFilesGoWhenTheirFolderIsOpened)
{
    const QString photos = dir.filePath("photos");
    const QString picked = dir.filePath("picked");
    ASSERT_TRUE(QDir().mkpath(photos) && QDir().mkpath(picked));
    TIniFile(IniPath()).WriteString(QStringLiteral("程序参数"), "m1.Edit2.Text", photos);
    // Stale files in the program folder and in the named photo folder, one file 120 seconds in the
    // future, a photo, and a stale file in a folder not picked yet.
    WriteAged(dir.filePath(".tmp-1a2b3c"), -120);
    WriteAged(photos + "/.tmp-4d5e6f", -120);
    WriteAged(photos + "/.tmp-7g8h9i", 120);
    WriteAged(photos + "/110101200501011234.JPG", -120);
    WriteAged(picked + "/.tmp-0j1k2l", -120);

    Start();
    EXPECT_EQ(Form1->Edit2->Text(), photos);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(".tmp-1a2b3c")));
    EXPECT_FALSE(QFileInfo::exists(photos + "/.tmp-4d5e6f"));
    EXPECT_TRUE(QFileInfo::exists(photos + "/.tmp-7g8h9i"));
    EXPECT_TRUE(QFileInfo::exists(photos + "/110101200501011234.JPG"));
    // The picked folder keeps its stale file until it is chosen.
    EXPECT_TRUE(QFileInfo::exists(picked + "/.tmp-0j1k2l"));

    // Queues the folder that the next folder dialog answers with.
    ui.folders.push_back(picked);
    Form1->Button1->Click();
    EXPECT_EQ(Form1->Edit2->Text(), picked);
    EXPECT_FALSE(QFileInfo::exists(picked + "/.tmp-0j1k2l"));
}

TEST_F(StartupTest, ResetSettings)
{
    Start();
    ui.Clear();
    // A read-only file can still be removed, because removal depends on the folder's permissions
    // and not the file's.
    QFile::setPermissions(IniPath(), QFileDevice::ReadOwner);
    Form1->Button5->Click();
    EXPECT_FALSE(QFile::exists(IniPath()));
    EXPECT_EQ(ui.Texts(), QStringList{QStringLiteral("所有参数恢复到初始值.")});

    ui.Clear();
    // No file to remove: the same message, nothing else.
    Form1->Button5->Click(); // no file: the same message, nothing else
    EXPECT_EQ(ui.Texts(), QStringList{QStringLiteral("所有参数恢复到初始值.")});

    // A link in the file's place is removed; the file it points to keeps its bytes and mode.
    ui.Clear();
    const QString outside = dir.filePath(QStringLiteral("outside.ini"));
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[s]\r\n");
    }
    QFile::setPermissions(outside, QFileDevice::ReadOwner);
    ASSERT_TRUE(QFile::link(outside, IniPath()));
    Form1->Button5->Click();
    EXPECT_FALSE(QFileInfo(IniPath()).isSymLink());
    // The mask keeps the owner, group and other bits and drops the 0x0700 bits, which follow the
    // current user.
    EXPECT_EQ(QFile::permissions(outside) & 0x7077, QFileDevice::Permissions(QFileDevice::ReadOwner));
    EXPECT_EQ(Bytes(outside), QByteArray("[s]\r\n"));
    EXPECT_EQ(ui.Texts(), QStringList{QStringLiteral("所有参数恢复到初始值.")});

    // A folder in the file's place cannot be deleted.
    ui.Clear();
    // A non-empty folder with the settings file's name, which a delete of the file cannot remove.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("mysetfile.ini/x")));
    Form1->Button5->Click();
    EXPECT_EQ(ui.Texts(),
              QStringList{QStringLiteral("恢复初始值失败！请找到") + IniPath() + QStringLiteral("文件删除即可.")});
}

TEST_F(StartupTest, RightClickOnTheRosterOpensTheCheckWindowForNameColumnsOnly)
{
    Start();
    auto *grid = Form1->StringGrid1;
    for (int r = 1; r <= 5; ++r)
        grid->SetRow(r, {QString::number(r), QStringLiteral("学生%1").arg(r), QStringLiteral("男"),
                         QStringLiteral("11010120050101%1").arg(r, 4, 10, QLatin1Char('0')), QStringLiteral("一班"),
                         QStringLiteral("否"), QStringLiteral("S1")});
    // Right clicks on columns 0 to 2 of a student row open the check window and select that row.
    // Column 3, the title row, and middle clicks change nothing. A left click only selects the
    // row.
    struct Case {
        Qt::MouseButton button;
        int col, row;
        bool opens;
        int currentRow;
    } cases[] = {
        {Qt::RightButton, 1, 3, true, 3},   {Qt::RightButton, 0, 2, true, 2},  {Qt::RightButton, 2, 4, true, 4},
        {Qt::RightButton, 3, 3, false, 1},  {Qt::RightButton, 1, 0, false, 1},
        {Qt::RightButton, 0, 0, false, 1},  {Qt::LeftButton, 1, 0, false, 1},  {Qt::MiddleButton, 1, 3, false, 1},
        {Qt::LeftButton, 1, 3, false, 3},
    };
    for (const Case &c : cases) {
        Form10->Hide();
        grid->SetCurrentRow(1);
        testsupport::GridClickCell(grid, c.button, c.col, c.row);
        EXPECT_EQ(Form10->IsShowing(), c.opens) << c.col << "," << c.row;
        EXPECT_EQ(grid->CurrentRow(), c.currentRow) << c.col << "," << c.row;
        // Whatever was clicked, the current column never becomes the fixed column 0.
        EXPECT_GE(grid->Col(), 1);
        if (c.opens) {
            EXPECT_EQ(Form10->Label5->Caption(), QStringLiteral("学生%1").arg(c.row));
        }
    }
    // Below the last row: nothing.
    Form10->Hide();
    // With 3 rows, a click 20 pixels below row 2 lands on no cell and must raise no error.
    grid->SetRowCount(3);
    const QRect last = grid->CellRect(1, 2);
    testsupport::GridClick(grid, Qt::RightButton, QPoint(last.center().x(), last.bottom() + 20));
    EXPECT_FALSE(Form10->IsShowing());
    EXPECT_TRUE(ui.Texts("error").isEmpty());
}

TEST_F(StartupTest, FolderButtonTakesThePickedFolderOrEmptiesTheField)
{
    Start();
    ui.Clear();
    ui.folders.push_back(QStringLiteral("/srv/photos"));
    Form1->Button1->Click();
    EXPECT_EQ(Form1->Edit2->Text(), QStringLiteral("/srv/photos"));
    // A folder dialog with an initial folder, here the home folder, is shown topmost.
    EXPECT_TRUE(ui.lastTopmost);
    EXPECT_EQ(ui.lastInitialFolder, QDir::homePath());
    EXPECT_EQ(ui.Texts(QStringLiteral("message")), QStringList());

    QString fieldWhileWarning = QStringLiteral("unset");
    ui.onRecord = [&](const ScriptedUi::Record &r) {
        if (r.kind == QLatin1String("message"))
            fieldWhileWarning = Form1->Edit2->Text();
    };
    // No folder is queued, so the dialog counts as cancelled.
    Form1->Button1->Click(); // cancelled
    EXPECT_EQ(ui.Texts(QStringLiteral("message")), QStringList{QStringLiteral("警告！\r\r    你没有选取任何目录！")});
    EXPECT_EQ(fieldWhileWarning, QStringLiteral("/srv/photos")); // the caller sees "" only after the box
    EXPECT_EQ(Form1->Edit2->Text(), QString());
}

TEST_F(StartupTest, BrowseForFolderWithoutInitialFolderIsNotTopmost)
{
    // Called without Start: with an empty initial folder the dialog is not topmost and no initial
    // folder is stored.
    ui.folders.push_back(QStringLiteral("/"));
    EXPECT_EQ(BrowseForFolder(QStringLiteral("t"), QString()), QStringLiteral("/"));
    EXPECT_FALSE(ui.lastTopmost);
    EXPECT_EQ(BrowseInitialFolder, QString());
}

TEST_F(StartupTest, CompanionStartsOnlyFromTheProgramFolder)
{
    Start();
    // Missing: nothing happens, no box.
    ui.Clear();
    // With no companion in the program folder, the click does nothing and shows no box.
    Form1->Button6->Click();
    EXPECT_TRUE(ui.records.isEmpty());

    // A planted file in the current folder is never run.
    QTemporaryDir cwd;
    const QString planted = cwd.filePath("Quillet.dll");
    const QString marker = cwd.filePath("ran");
    QFile p(planted);
    ASSERT_TRUE(p.open(QIODevice::WriteOnly));
    p.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
    p.close();
    p.setPermissions(p.permissions() | QFileDevice::ExeOwner);
    const QString old = QDir::currentPath();
    // The current folder is switched for this one click only and restored right after.
    QDir::setCurrent(cwd.path());
    Form1->Button6->Click();
    QDir::setCurrent(old);

    // The companion in the program folder runs.
    const QString own = dir.filePath("Quillet.dll");
    const QString ownMarker = dir.filePath("ran");
    QFile o(own);
    ASSERT_TRUE(o.open(QIODevice::WriteOnly));
    o.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(ownMarker).toUtf8());
    o.close();
    o.setPermissions(o.permissions() | QFileDevice::ExeOwner);
    Form1->Button6->Click();
    // Waits up to 100 × 20 ms, 2 seconds, for the started script to create its marker.
    for (int i = 0; i < 100 && !QFile::exists(ownMarker); ++i)
        QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(ownMarker));
    // The planted marker is checked after that wait, so the planted script had the same time to
    // run.
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_TRUE(ui.records.isEmpty());
}

TEST_F(StartupTest, HintsStayUntilAnotherHintReplacesThem)
{
    Start();
    struct Case {
        TControl *control;
        const char *text;
    } cases[] = {
        {Form1->RzBitBtn1, "点击拍取照片,然后再进行裁剪."},
        {Form1->RzLabel1, "点击右侧的三角可设照片大小."},
        {Form1->StringGrid1, "学生信息预览表.显示导入后的学生信息情况.右键点击学生名字可检测人与照片是否相符."},
        {Form1->TrackBar1, "拖动改变图像大小。"},
        {Form1->VideoCap1, "视频预览框."},
        {Form1->RzPanel1, "鼠标拖动此框移到合适的位置."},
        {Form1->Button5, "把所有参数都恢复到初始值."},
    };
    for (const Case &c : cases) {
        c.control->DoMouseMove(0, 1, 1);
        EXPECT_EQ(Form1->Label4->Caption(), QString::fromUtf8(c.text));
    }
    // Neither control has a hint of its own, so the label keeps the last one.
    Form1->Button6->DoMouseMove(0, 1, 1); // no hint of its own
    Form1->Edit3->DoMouseMove(0, 1, 1);
    EXPECT_EQ(Form1->Label4->Caption(), QStringLiteral("把所有参数都恢复到初始值."));
}

TEST_F(StartupTest, AboutWindowCentresEachTimeItBecomesVisible)
{
    Start();
    EXPECT_TRUE(Form3->IsShowing());
    // Centres on the 1366x768 screen, with nearbyint's rounding: for a window 400 wide, 683 - 200
    // = 483.
    const int expectedLeft = static_cast<int>(std::nearbyint(1366 / 2.0 - Form3->Width() / 2.0));
    const int expectedTop = static_cast<int>(std::nearbyint(768 / 2.0 - Form3->Height() / 2.0));
    EXPECT_EQ(Form3->Left(), expectedLeft);
    EXPECT_EQ(Form3->Top(), expectedTop);
    Form3->SetLeft(5);
    // While the window is open, a click only brings it to the front; only after closing does a new
    // show centre it again.
    Form1->RzBitBtn2->Click(); // already open: brought to the front where it is
    EXPECT_EQ(Form3->Left(), 5);
    Form3->Button1->Click();
    EXPECT_FALSE(Form3->IsShowing());
    Form1->RzBitBtn2->Click();
    EXPECT_EQ(Form3->Left(), expectedLeft);
}

TEST_F(StartupTest, WindowsThatOpenWindowsShowThemWithoutModality)
{
    Start();
    struct Case {
        TButton *button;
        TForm *form;
    } cases[] = {
        {Form1->RzBitBtn6, excelopen}, {Form1->RzBitBtn7, Form4}, {Form1->RzBitBtn10, Form12},
        {Form1->RzBitBtn12, Form7}, {Form1->RzBitBtn13, Form9}, {Form1->Button3, Form11},
    };
    // Each click returns while its window is showing, so none of these windows is shown modally.
    for (const Case &c : cases) {
        c.button->Click();
        EXPECT_TRUE(c.form->IsShowing()) << c.form->Name.toStdString();
    }
    EXPECT_TRUE(Form1->IsShowing());
}

TEST_F(StartupTest, ResizeKeepsTheWorkViewAtTheTopLeft)
{
    Start();
    Form1->Image1->SetLeft(40);
    Form1->Image1->SetTop(30);
    // Moves the image off the corner first, so the resize has to put it back at 0,0; processEvents
    // delivers the resize before the checks.
    Form1->SetBounds(Form1->Left(), Form1->Top(), Form1->Width() + 50, Form1->Height() + 40);
    QCoreApplication::processEvents();
    EXPECT_EQ(Form1->ScrollBox1->Width(), Form1->Panel1->Width() - 6);
    EXPECT_EQ(Form1->ScrollBox1->Height(), Form1->Panel1->Height() - Form1->Panel3->Height());
    EXPECT_EQ(Form1->Image1->Left(), 0);
    EXPECT_EQ(Form1->Image1->Top(), 0);
}

TEST_F(StartupTest, WindowsAreCreatedInOrderAndExitClosesTheMainWindow)
{
    Start();
    EXPECT_EQ(Application->MainForm, Form1);
    EXPECT_FALSE(excelopen->IsShowing());
    EXPECT_TRUE(Form2->FormStyle() == fsStayOnTop);
    EXPECT_FALSE(Form4->FormStyle() == fsStayOnTop);
    EXPECT_TRUE(Form5->BorderStyle() == bsNone);
    Form1->RzBitBtn3->Click();
    EXPECT_FALSE(Form1->IsShowing());
    EXPECT_TRUE(Application->Terminated());
    // Destroying the forms clears the Form1 and WorkBitmap globals.
    Application->DestroyForms();
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(WorkBitmap, nullptr);
}

TEST_F(StartupTest, NoCaptureDriverLeavesTheVideoWindowAndAnEmptyDeviceList)
{
    Start();
    // Without a device override no capture device is found, so the list is empty with no
    // selection.
    EXPECT_EQ(Form1->ListBox1->Items().Count(), 0);
    EXPECT_EQ(Form1->ListBox1->ItemIndex(), -1);
    EXPECT_TRUE(Form1->VideoWindow1->Visible());
}

TEST_F(StartupTest, DevicesAreListedAndTheFirstSelected)
{
    // devices is a fixture member, so the list handed over by pointer lives through Start and the
    // checks.
    devices = {QStringLiteral("USB Camera"), QStringLiteral("Second")};
    capture::SetVideoInputDevicesOverride(&devices);
    Start();
    EXPECT_EQ(Form1->ListBox1->Items().ToList(), devices);
    EXPECT_EQ(Form1->ListBox1->ItemIndex(), 0);
}
