// The sheet printer's main window: settings at start, the photo folder, a click on a grid row.
#include "SheetwrightFixture.h"

#include "UserSettings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace {

using MainWindow = SheetwrightTest;

TEST_F(MainWindow, FirstStartCreatesTheKeyAndPreparesGridAndRowBuffer)
{
    // A leftover value in the row buffer before the start must be gone afterwards, which the check
    // against RosterRow() below proves.
    RowValues[kIdNumberColumn] = QStringLiteral("left over");
    Start();
    // On a first start, the store file does not exist yet, and Start creates it.
    EXPECT_TRUE(QFileInfo(StorePath()).isFile());
    EXPECT_TRUE(PhotoFolder.isEmpty());
    EXPECT_TRUE(ui.records.isEmpty());
    EXPECT_EQ(RowValues, RosterRow());
    EXPECT_EQ(Main->Caption(),
              QStringLiteral("Velmora（注：1.模板中的数据必须与导入学籍系统的完全一致；2.选择多名学生实现批量打印）"));
    // The grid has 71 columns, a header row and one empty student row. Column 0 is 120 wide and
    // the others 64. The headers are spot-checked at the first column, the last column and columns
    // 47 and 48.
    EXPECT_EQ(Main->Sg->ColCount(), 71);
    EXPECT_EQ(Main->Sg->RowCount(), 2);
    EXPECT_EQ(Main->Sg->CurrentRow(), 1);
    EXPECT_EQ(Main->Sg->ColWidth(0), 120);
    EXPECT_EQ(Main->Sg->ColWidth(1), 64);
    EXPECT_EQ(Main->Sg->Cell(0, 0), QStringLiteral("个人标识码(学籍号)"));
    EXPECT_EQ(Main->Sg->Cell(47, 0), QStringLiteral("上下学距离(公里)"));
    EXPECT_EQ(Main->Sg->Cell(48, 0), QStringLiteral("上下学交通方式"));
    EXPECT_EQ(Main->Sg->Cell(70, 0), QStringLiteral("工作单位"));
    EXPECT_EQ(Main->Button1->Caption(), QStringLiteral("导入学生学籍信息"));
    EXPECT_EQ(Main->BitBtn1->Caption(), QStringLiteral("设置照片保存路径"));
    EXPECT_EQ(Main->BitBtn2->Caption(), QStringLiteral("批量打印校对表"));
}

// What the store holds at start, and what the start makes of it.
TEST_F(MainWindow, SettingsAtStart)
{
    // Each case gives the JSON written to the store before the start, the photo folder the start
    // should end with, and the one error box it should raise.
    struct Case {
        const char *store;
        const char *photoFolder;
        const char *error; // "" for none
    } cases[] = {
        {R"({"fip":"10.0.0.1","fport":"21","fuser":"u","fpassword":"p","PhotoPath":"/photos"})", "/photos", ""},
        {R"({"photopath":"/lower/case"})", "/lower/case", ""},
        // A damaged unused value does not cost the photo folder.
        {R"({"fport":8080,"fpassword":["x"],"PhotoPath":"/photos"})", "/photos", ""},
        {R"({"PhotoPath":"/photos\u0000tail"})", "/photos", ""},
        {R"({"fip":"10.0.0.1","PhotoPath":42})", "", "Invalid data type for 'PhotoPath'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.store);
        // Each case writes its own store, so no case inherits the folder or error of the one
        // before.
        WriteStore(c.store);
        ui.Clear();
        Start();
        EXPECT_EQ(PhotoFolder, QString::fromUtf8(c.photoFolder));
        // The settings record mirrors PhotoFolder in every case, including when a wrongly typed
        // PhotoPath leaves both empty.
        EXPECT_EQ(UserInfo.PhotoPath, PhotoFolder);
        EXPECT_EQ(ui.Texts(QStringLiteral("error")),
                  *c.error ? QStringList{QString::fromUtf8(c.error)} : QStringList());
        // The window opens normally either way.
        EXPECT_EQ(Main->Sg->ColCount(), 71);
        EXPECT_EQ(RowValues, RosterRow());
        // TearDown and SetUp give each case a fresh fixture. The test's own teardown then runs on
        // what the last SetUp built.
        TearDown();
        SetUp();
    }
}

// The program's store lies in $KS_REGISTRY_DIR when it is set, else in the user's configuration.
TEST(SettingsFolder, EnvironmentOrConfigurationFolder)
{
    // The variable is saved here so that it can be put back afterwards. Since qgetenv returns an
    // empty array for an unset variable, an empty original stays unset after the test.
    const QByteArray saved = qgetenv("KS_REGISTRY_DIR");
    qputenv("KS_REGISTRY_DIR", "/tmp/ks-registry");
    EXPECT_EQ(SettingsFolder(), QStringLiteral("/tmp/ks-registry"));
    qunsetenv("KS_REGISTRY_DIR");
    EXPECT_EQ(SettingsFolder(), QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                                    + QStringLiteral("/Sheetwright"));
    if (!saved.isEmpty())
        qputenv("KS_REGISTRY_DIR", saved);
}

TEST_F(MainWindow, KeyThatCannotBeCreatedIsReportedAndTheWindowStillOpens)
{
    // A regular file where the store's folder should be.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    // With a regular file at this path, creating the folder "blocker/sub" below it fails, because
    // one part of the path is not a folder.
    QFile(blocker).open(QIODevice::WriteOnly);
    // Points the store at that path, so the start cannot create its key.
    win32::SetRegistryFolder(blocker + QStringLiteral("/sub"));
    Start();
    EXPECT_EQ(ui.Texts(QStringLiteral("error")), QStringList{QStringLiteral("Failed to create key Info.")});
    EXPECT_TRUE(PhotoFolder.isEmpty());
    EXPECT_EQ(Main->Sg->ColCount(), 71);
}

TEST_F(MainWindow, ChoosingAFolderStoresOnlyThePhotoPath)
{
    // These other keys must come through the folder choice unchanged. The store afterwards must
    // equal this object plus PhotoPath.
    const QByteArray before = R"({"fip":"10.0.0.1","fport":"21","fuser":"u","fpassword":"secret"})";
    WriteStore(before);
    Start();
    const QString folder = dir.filePath(QStringLiteral("照片"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // This is the answer the next folder dialog receives. Each click of BitBtn1 opens one dialog.
    ui.folders.push_back(folder);
    Main->BitBtn1->Click();

    // The dialog's prompt is recorded under "folder". No error or message box follows a valid
    // folder.
    EXPECT_EQ(ui.Texts(QStringLiteral("folder")), QStringList{QStringLiteral("请选择照片路径")});
    EXPECT_EQ(PhotoFolder, folder);
    EXPECT_EQ(UserInfo.PhotoPath, folder);
    QFile f(StorePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QJsonObject expected = QJsonDocument::fromJson(before).object();
    expected.insert(QStringLiteral("PhotoPath"), folder);
    EXPECT_EQ(QJsonDocument::fromJson(f.readAll()).object(), expected);
    EXPECT_TRUE(ui.Texts(QStringLiteral("error")).isEmpty());
    EXPECT_TRUE(ui.Texts(QStringLiteral("message")).isEmpty());
}

TEST_F(MainWindow, CancelledOrMissingFolderChangesNothing)
{
    WriteStore(R"({"PhotoPath":"/photos"})");
    Start();
    // These are three rejected answers in turn: an empty answer (a cancelled dialog), a path that
    // does not exist, and a regular file. Each answer is consumed by one click.
    ui.folders.push_back(QString());
    Main->BitBtn1->Click();
    ui.folders.push_back(dir.filePath(QStringLiteral("missing")));
    Main->BitBtn1->Click();
    const QString file = dir.filePath(QStringLiteral("a file"));
    QFile(file).open(QIODevice::WriteOnly);
    ui.folders.push_back(file);
    Main->BitBtn1->Click();

    EXPECT_EQ(PhotoFolder, QStringLiteral("/photos"));
    EXPECT_EQ(ui.Texts(QStringLiteral("folder")).size(), 3);
    // Three records means the three dialogs were shown and no box reported any of the rejections.
    EXPECT_EQ(ui.records.size(), 3); // the three dialogs and no box
    QFile f(StorePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("PhotoPath")).toString(),
              QStringLiteral("/photos"));
}

TEST_F(MainWindow, FolderThatCannotBeStoredHoldsForTheRun)
{
    // A folder where the store's file should be: it can be neither read nor written.
    ASSERT_TRUE(QDir().mkpath(StorePath()));
    // Because the store path is a directory, saving the folder fails. The chosen folder is still
    // held in PhotoFolder and UserInfo for the rest of the run.
    Start();
    ui.folders.push_back(dir.path());
    Main->BitBtn1->Click();
    EXPECT_EQ(ui.Texts(QStringLiteral("error")), QStringList{QStringLiteral("Failed to set data for 'PhotoPath'")});
    EXPECT_EQ(PhotoFolder, dir.path());
    EXPECT_EQ(UserInfo.PhotoPath, dir.path());
}

TEST_F(MainWindow, GridClickLoadsTheRowAndShowsItsPhoto)
{
    Start();
    const QString photos = dir.filePath(QStringLiteral("photos"));
    // P1 lies at the top with an upper-case extension. P3 lies only in the class subfolder and P4
    // only in the enrolment-month subfolder. P5 is a file whose content is not a readable photo.
    WritePhoto(photos + QStringLiteral("/P1.JPG"), Colour::Red);
    WritePhoto(photos + QStringLiteral("/一年级1班/P3.jpg"), Colour::Green);
    WritePhoto(photos + QStringLiteral("/2019-09/P4.Jpg"), Colour::Blue);
    QFile damaged(photos + QStringLiteral("/P5.Jpg"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("\xFF\xD8\xFF\xE0 not a photo");
    damaged.close();
    PhotoFolder = photos;
    // Each row gives the name, the id number, the class and the month. The columns given are
    // filled with these values, and every other cell holds "r<row>c<col>", as the check on
    // RowValues[0] shows.
    FillGrid({{{"张三", "P1", "一年级1班", "2019-09"}},
              {{"", "P2", "一年级1班", "2019-09"}},
              {{" ", "P3", "一年级1班", "2019-09"}},
              {{"李四", "P4", "一年级1班", "2019-09"}},
              {{"王五", "P5", "一年级1班", "2019-09"}}});
    vcl::TStringGrid *sg = Main->Sg;

    sg->SetCurrentRow(3); // a name of blanks is a name
    EXPECT_EQ(RowValues[kIdNumberColumn], QStringLiteral("P3"));
    EXPECT_EQ(RowValues[0], QStringLiteral("r3c0"));
    EXPECT_EQ(ColourOf(Main->Image1->Picture()), Colour::Green) << "from the class subfolder";

    // Row 1 loads 张三, so the empty-name row that follows has a known student to keep.
    sg->SetCurrentRow(1);
    EXPECT_EQ(RowValues[kNameColumn], QStringLiteral("张三"));
    EXPECT_EQ(ColourOf(Main->Image1->Picture()), Colour::Red);

    sg->SetCurrentRow(2); // an empty name keeps the student loaded last, and shows that photo
    EXPECT_EQ(RowValues[kNameColumn], QStringLiteral("张三"));
    EXPECT_EQ(ColourOf(Main->Image1->Picture()), Colour::Red);

    sg->SetCurrentRow(4); // a photo only in the enrolment-month subfolder is not shown here
    EXPECT_EQ(RowValues[kNameColumn], QStringLiteral("李四"));
    EXPECT_EQ(ColourOf(Main->Image1->Picture()), Colour::None);

    // A photo is shown again first, so that the failed load on row 5 is seen to clear it rather
    // than never having had one.
    sg->SetCurrentRow(1);
    ASSERT_EQ(ColourOf(Main->Image1->Picture()), Colour::Red);
    sg->SetCurrentRow(5); // a damaged photo: the error, and the previous photo is gone
    ASSERT_EQ(ui.Texts(QStringLiteral("error")).size(), 1);
    EXPECT_TRUE(ui.Texts(QStringLiteral("error"))[0].contains(QStringLiteral("P5.Jpg")));
    EXPECT_TRUE(Main->Image1->Picture().isNull());
    EXPECT_EQ(RowValues[kNameColumn], QStringLiteral("王五"));
}

TEST_F(MainWindow, RowValuesOutsideTheStudentRowsAreEmpty)
{
    Start();
    FillGrid({{{"张三", "P1", "c", "m"}}});
    // Row 1 is loaded first, so a reset to the empty RosterRow() is visible.
    Main->LoadRowValues(1);
    EXPECT_EQ(RowValues[kNameColumn], QStringLiteral("张三"));
    // These rows lie outside the student rows: row 0 is the header, row 2 is past the last
    // student, and row -1 is negative.
    for (int row : {0, 2, -1}) {
        // Row 1 is reloaded before each call, so each out-of-range call must clear a buffer that
        // holds a student.
        Main->LoadRowValues(1);
        Main->LoadRowValues(row);
        EXPECT_EQ(RowValues, RosterRow()) << row;
    }
}

} // namespace
