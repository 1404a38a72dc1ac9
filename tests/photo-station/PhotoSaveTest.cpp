// The confirm window and the save of the photo file.
#include "KameritFixture.h"
#include "TestSupport.h"

#include "graphics/Jpeg.h"
#include "win32/FileNames.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <random>

using namespace vcl;

using testsupport::WriteFileBytes;

namespace {

// Returns an empty array when the file cannot be opened. A missing file therefore reads the same
// as an empty one, which the link test relies on.
QByteArray Bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A grey picture whose first `noisy` pixels (in row order) are random and whose last `mild`
// pixels differ slightly from the grey: the compressed size grows with `noisy` in steps of a few
// bytes and with `mild` in steps of about a bit.
graphics::Bitmap PictureBitmap(int noisy, int mild = 0, int width = 390, int height = 480)
{
    graphics::Bitmap bmp(width, height);
    bmp.Fill(150, 140, 128);
    // The fixed seed makes a given (noisy, mild) pair rebuild the very same bitmap. This lets
    // PictureOfSize measure one call and return a later, identical one.
    std::mt19937 rng(7);
    const int pixels = width * height;
    for (int i = 0; i < noisy && i < pixels; ++i) {
        // Three bytes per pixel, in row order. For example, pixel 400 of a 390-wide picture is row
        // 1, column 10, at byte offset 30 of that row.
        uint8_t *p = bmp.ScanLine(i / width) + 3 * (i % width);
        const uint32_t r = rng();
        p[0] = uint8_t(r);
        p[1] = uint8_t(r >> 8);
        p[2] = uint8_t(r >> 16);
    }
    for (int j = 0; j < mild && j < pixels; ++j) {
        // Mild pixels are counted back from the last pixel. Only their first byte changes, to 148
        // + (j*7)%5, which gives 148, 150, 152 for j = 0, 1, 2. This stays within a few steps of
        // the grey fill.
        const int i = pixels - 1 - j;
        bmp.ScanLine(i / width)[3 * (i % width)] = uint8_t(148 + (j * 7) % 5);
    }
    return bmp;
}

QImage Picture(int noisy, int width = 390, int height = 480)
{
    return PictureBitmap(noisy, 0, width, height).ToQImage();
}

qsizetype JpegSize(const QImage &img, int quality = 94)
{
    return graphics::EncodeJpeg(graphics::Bitmap::FromQImage(img), quality).size();
}

// A picture that compresses at quality 94 to exactly `bytes` bytes (null when none is found).
QImage PictureOfSize(qsizetype bytes)
{
    auto size = [](int noisy, int mild) { return graphics::EncodeJpeg(PictureBitmap(noisy, mild), 94).size(); };
    // The most noise that stays at or below the size, then mild pixels up to it.
    int lo = 0, hi = 390 * 200;
    // The search finds the first noise count whose size exceeds `bytes`. So lo - 1 is the most
    // noise whose compressed size is at or below it, assuming size grows with noise.
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (size(mid, 0) <= bytes)
            lo = mid + 1;
        else
            hi = mid;
    }
    const int noisy = lo - 1;
    int mlo = 0, mhi = 390 * 100;
    // Mild pixels add about a bit each. This second search finds the fewest that bring the size up
    // to at least `bytes`.
    while (mlo < mhi) {
        const int mid = (mlo + mhi) / 2;
        if (size(noisy, mid) < bytes)
            mlo = mid + 1;
        else
            mhi = mid;
    }
    // The size does not rise strictly with mild pixels, so counts up to 199 either side of mlo are
    // tried until one compresses to exactly `bytes`.
    for (int d = 0; d < 200; ++d) {
        for (int mild : {mlo + d, mlo - d}) {
            if (mild >= 0 && size(noisy, mild) == bytes)
                return PictureBitmap(noisy, mild).ToQImage();
        }
    }
    return QImage();
}

class PhotoSaveTest : public KameritTest {
protected:
    // Rows 1 to 3 hold three students with the "photo taken" column 5 empty, and row 0 is the
    // header. The photo folder exists and is entered in Edit2.
    void SetUp() override
    {
        KameritTest::SetUp();
        Start();
        ui.Clear();
        folder = dir.filePath(QStringLiteral("photos"));
        ASSERT_TRUE(QDir().mkpath(folder));
        Form1->Edit2->SetText(folder);
        TStringGrid *g = Form1->StringGrid1;
        g->SetRowCount(4);
        g->SetRow(1, {"1", "张三", "男", "110101200001011234", "一班", ""});
        g->SetRow(2, {"2", "李四", "女", "110101200002021234", "一班", ""});
        g->SetRow(3, {"3", "王五", "男", "110101200003031234", "二班", ""});
    }

    // Builds paths with the same join the program uses, so expected captions and messages match
    // its spelling.
    QString PathOf(const QString &name) const { return win32::JoinPath(folder, name); }

    // What the crop hands over: the cut, the path, the name box; then the window is shown.
    void Crop(int row, const QString &name, const QImage &picture = Picture(20000))
    {
        Form1->StringGrid1->SetCurrentRow(row);
        Form1->Image3->SetPicture(picture);
        Form1->PhotoFileName = PathOf(name);
        Form1->Edit1->SetText(name);
        Form2->ShowForm();
    }

    void Type(const QString &text)
    {
        for (QChar c : text) {
            // Each character is sent as a key press with key code 0 and only the text set. The
            // quality box's typing handler therefore sees it as typed text, not as a special key.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(Form2->Edit1->Widget(), &press);
        }
    }

    // Hidden entries are counted too. Any extra or temporary file left in the folder by a save
    // would show up here.
    QStringList Entries() const { return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden); }

    QString folder;
};

const QString kName = QStringLiteral("110101200001011234.JPG");

TEST_F(PhotoSaveTest, WindowShowsTheStudentThePathAndTheEstimate)
{
    const QImage picture = Picture(20000);
    Crop(1, kName, picture);
    ASSERT_TRUE(Form2->IsShowing());
    EXPECT_EQ(Form2->Label5->Caption(), QStringLiteral("张三"));
    EXPECT_EQ(Form2->Label6->Caption(), QStringLiteral("男"));
    EXPECT_EQ(Form2->Label7->Caption(), QStringLiteral("110101200001011234"));
    EXPECT_EQ(Form2->Label8->Caption(), QStringLiteral("一班"));
    EXPECT_EQ(Form2->Label9->Caption(), QStringLiteral("文件存储路径:") + PathOf(kName));
    EXPECT_EQ(Form2->Image1->Picture().size(), QSize(Form2->Image1->Width(), Form2->Image1->Height()));
    // The estimate is the size of the cut encoded at quality 94, the box's starting value. Within
    // the limit it is shown in blue, with "Kb" after it.
    EXPECT_EQ(Form2->Label12->Caption(), QStringLiteral("估计存盘文件大小为:") + FormatKb(JpegSize(picture)) + "Kb");
    EXPECT_TRUE(Form2->Label12->Font().Color() == QColor(Qt::blue));
    // The hint keeps its CR line breaks and shows them as five lines.
    EXPECT_EQ(Form2->Label11->Caption().count(QLatin1Char('\r')), 4);
    EXPECT_EQ(static_cast<QLabel *>(Form2->Label11->Widget())->text().count(QLatin1Char('\n')), 4);
    EXPECT_TRUE(ui.records.isEmpty());

    // Button2 closes the window, clears the name in Form1's Edit1 and writes nothing.
    Form2->Button2->Click();
    EXPECT_FALSE(Form2->IsShowing());
    EXPECT_EQ(Form1->Edit1->Text(), QString());
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(PhotoSaveTest, SavedFileHasTheJfifHeaderWithTheDensity)
{
    struct Case {
        int dpi;
        const char *bytes13to17;
    };
    // The five bytes from offset 13 are the unit byte and the two densities of the JFIF header,
    // taken from SpinEdit3. A value of 0 or below expects the same bytes as 381.
    const Case cases[] = {{381, "\x01\x01\x7D\x01\x7D"}, {300, "\x01\x01\x2C\x01\x2C"},
                          {72, "\x01\x00\x48\x00\x48"}, {0, "\x01\x01\x7D\x01\x7D"},
                          {-5, "\x01\x01\x7D\x01\x7D"}};
    // The rest of the header is fixed; only offsets 13 to 17 vary with the density.
    const QByteArray head = QByteArray::fromHex("FFD8FFE000104A46494600010100000100010000");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dpi);
        Form13->SpinEdit3->SetValue(c.dpi);
        const QString name = QStringLiteral("dpi%1.JPG").arg(c.dpi);
        Crop(1, name);
        Form2->Button1->Click();
        const QByteArray file = Bytes(PathOf(name));
        ASSERT_GE(file.size(), 20);
        QByteArray expected = head;
        expected.replace(13, 5, QByteArray(c.bytes13to17, 5));
        EXPECT_EQ(file.left(20).toHex(' '), expected.toHex(' '));
    }
    EXPECT_EQ(ui.Texts("error"), QStringList());
}

TEST_F(PhotoSaveTest, EstimateEqualsTheFileWrittenAtEveryQuality)
{
    Crop(1, kName);
    // Setting the quality box updates the estimate without the "Kb" suffix. The old file is
    // removed before each save so that no overwrite question interrupts it. The file written at
    // that quality must then equal the caption read before.
    for (int q : {1, 50, 100}) {
        SCOPED_TRACE(q);
        Form2->Edit1->SetText(QString::number(q));
        const QString caption = Form2->Label12->Caption();
        EXPECT_FALSE(caption.endsWith("Kb"));
        QFile::remove(PathOf(kName));
        Crop(1, kName);
        Form2->Button1->Click();
        EXPECT_EQ(caption, QStringLiteral("估计存盘文件大小为:") + FormatKb(QFileInfo(PathOf(kName)).size()));
    }
}

TEST_F(PhotoSaveTest, SizeLimitBoundary)
{
    // Both pictures compress at quality 94 to exact sizes. The limit of 60 in SpinEdit4 admits
    // 60000 bytes and refuses 60001, so it is counted in thousands of bytes.
    const QImage at = PictureOfSize(60000);
    const QImage over = PictureOfSize(60001);
    ASSERT_FALSE(at.isNull());
    ASSERT_FALSE(over.isNull());
    ASSERT_EQ(Form13->SpinEdit4->Value(), 60);

    // One byte over: refused before anything is written; the old photo stays as it was.
    const QByteArray old("old photo");
    WriteFileBytes(PathOf(kName), old);
    Crop(1, kName, over);
    EXPECT_TRUE(Form2->Label12->Font().Color() == QColor(Qt::red));
    Form2->Button1->Click();
    EXPECT_EQ(ui.Texts(), QStringList{QStringLiteral("文件大小超标,此文是:60.00Kb大于60Kb,请进行压缩.")});
    // The refusal happens before any write. The old file keeps its bytes, no second or temporary
    // file appears, and neither the flag nor the current row moves.
    EXPECT_EQ(Bytes(PathOf(kName)), old);
    EXPECT_EQ(Entries(), QStringList{kName});
    EXPECT_TRUE(Form2->IsShowing());
    EXPECT_EQ(Form1->StringGrid1->Cell(5, 1), QString());
    EXPECT_EQ(Form1->StringGrid1->CurrentRow(), 1);

    // At the limit: accepted.
    ui.Clear();
    // The old file is still there, so the overwrite question comes up and is answered yes.
    ui.answers = {mrYes};
    Crop(1, kName, at);
    EXPECT_TRUE(Form2->Label12->Font().Color() == QColor(Qt::blue));
    EXPECT_EQ(Form2->Label12->Caption(), QStringLiteral("估计存盘文件大小为:60.00Kb"));
    Form2->Button1->Click();
    EXPECT_EQ(QFileInfo(PathOf(kName)).size(), 60000);
    EXPECT_EQ(Form1->StringGrid1->Cell(5, 1), QStringLiteral("是"));
    EXPECT_FALSE(Form2->IsShowing());
}

TEST_F(PhotoSaveTest, OverwriteQuestion)
{
    const QByteArray old("old photo");
    // The same name, and one that differs only by case.
    for (const QString &onDisk : {kName, QStringLiteral("110101200001011234.jpg")}) {
        SCOPED_TRACE(onDisk.toStdString());
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        Form1->StringGrid1->SetCell(5, 1, QString());
        WriteFileBytes(PathOf(onDisk), old);

        ui.Clear();
        ui.answers = {mrNo};
        Crop(1, kName);
        Form2->Button1->Click();
        ASSERT_EQ(ui.records.size(), 1);
        EXPECT_EQ(ui.records[0].kind, QStringLiteral("box"));
        EXPECT_EQ(ui.records[0].text, PathOf(kName) + QStringLiteral("文件已经存在!!!\r是否覆盖?"));
        // The second button is the default, so a plain Return in the real box answers no.
        EXPECT_EQ(ui.records[0].flags, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
        EXPECT_EQ(Bytes(PathOf(onDisk)), old);
        // A no leaves everything: the old bytes, the file's own spelling, the open window, the
        // name box, the empty flag and row 1.
        EXPECT_EQ(Entries(), QStringList{onDisk});
        EXPECT_TRUE(Form2->IsShowing());
        EXPECT_EQ(Form1->Edit1->Text(), kName);
        EXPECT_EQ(Form1->StringGrid1->Cell(5, 1), QString());
        EXPECT_EQ(Form1->StringGrid1->CurrentRow(), 1);

        ui.answers = {mrYes};
        Form2->Button1->Click();
        // A yes writes JPEG bytes under the spelling already on disk, so a lower-case ".jpg" stays
        // lower case. It also flags row 1, moves to row 2, closes the window and clears the name.
        EXPECT_EQ(Entries(), QStringList{onDisk});
        EXPECT_TRUE(Bytes(PathOf(onDisk)).startsWith("\xFF\xD8\xFF\xE0"));
        EXPECT_EQ(Form1->StringGrid1->Cell(5, 1), QStringLiteral("是"));
        EXPECT_EQ(Form1->StringGrid1->CurrentRow(), 2);
        EXPECT_FALSE(Form2->IsShowing());
        EXPECT_EQ(Form1->Edit1->Text(), QString());
    }
}

// The program's own question box, answered with Return: the photo that is there stays.
TEST_F(PhotoSaveTest, ReturnInTheOverwriteQuestionKeepsThePhoto)
{
    const QByteArray old("old photo");
    WriteFileBytes(PathOf(kName), old);
    Crop(1, kName);
    // With the UI recorder removed, the program shows a real QMessageBox. A 10 ms timer waits for
    // it, records its text and presses Return. mouseClick goes through the button widget so the
    // event loop runs while the box is modal.
    SetUi(nullptr);
    QString asked;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            asked = box->text();
            QTest::keyClick(box, Qt::Key_Return);
        }
    });
    answer.start(10);
    QTest::mouseClick(Form2->Button1->Widget(), Qt::LeftButton);
    answer.stop();
    SetUi(&ui);
    // The real box shows LF where the recorded text had CR.
    EXPECT_EQ(asked, PathOf(kName) + QStringLiteral("文件已经存在!!!\n是否覆盖?"));
    EXPECT_EQ(Bytes(PathOf(kName)), old);
    EXPECT_EQ(Form1->StringGrid1->Cell(5, 1), QString());
    EXPECT_EQ(Form1->StringGrid1->CurrentRow(), 1);
    EXPECT_TRUE(Form2->IsShowing());
}

TEST_F(PhotoSaveTest, OverwritingALinkReplacesTheLinkItselfAndWritesNothingOutside)
{
    QTemporaryDir outside;
    const QString elsewhere = outside.filePath(QStringLiteral("elsewhere.JPG"));
    // The link is tested in two ways: pointing at an existing file outside the folder, and
    // pointing at nothing.
    for (bool targetExists : {true, false}) {
        SCOPED_TRACE(targetExists ? "link to a file" : "link to nothing");
        QFile::remove(PathOf(kName));
        QFile::remove(elsewhere);
        if (targetExists)
            WriteFileBytes(elsewhere, "outside");
        ASSERT_TRUE(QFile::link(elsewhere, PathOf(kName)));
        ui.Clear();
        ui.answers = {mrYes};
        Crop(1, kName);
        Form2->Button1->Click();
        EXPECT_EQ(ui.Texts("box"), QStringList{PathOf(kName) + QStringLiteral("文件已经存在!!!\r是否覆盖?")});
        // After the yes, the link is gone and a regular file with the photo stands in its place.
        // The target outside keeps its bytes, or stays absent.
        EXPECT_FALSE(QFileInfo(PathOf(kName)).isSymLink());
        EXPECT_TRUE(Bytes(PathOf(kName)).startsWith("\xFF\xD8\xFF\xE0"));
        EXPECT_EQ(Entries(), QStringList{kName});
        EXPECT_EQ(Bytes(elsewhere), targetExists ? QByteArray("outside") : QByteArray());
        EXPECT_EQ(QFileInfo::exists(elsewhere), targetExists);
        EXPECT_EQ(Form1->StringGrid1->Cell(5, 1), QStringLiteral("是"));
    }
}

TEST_F(PhotoSaveTest, FlagGoesToTheCroppedRowAndTheRosterMovesOnFromIt)
{
    Crop(1, kName);
    // The operator clicks another student while the window is open.
    Form1->StringGrid1->SetCurrentRow(3);
    Form2->Button1->Click();
    EXPECT_EQ(Form1->StringGrid1->Cell(5, 1), QStringLiteral("是"));
    EXPECT_EQ(Form1->StringGrid1->Cell(5, 3), QString());
    EXPECT_EQ(Form1->StringGrid1->CurrentRow(), 2);
    EXPECT_TRUE(ui.records.isEmpty());

    // The last row: flagged, the message, the row stays.
    Crop(3, QStringLiteral("last.JPG"));
    Form2->Button1->Click();
    EXPECT_EQ(Form1->StringGrid1->Cell(5, 3), QStringLiteral("是"));
    EXPECT_EQ(ui.Texts(), QStringList{QStringLiteral("导入的学生信息已全部处理.\r可点击检查检看未照学生信息")});
    EXPECT_EQ(Form1->StringGrid1->CurrentRow(), 3);
    EXPECT_EQ(Entries(), (QStringList{kName, QStringLiteral("last.JPG")}));
}

TEST_F(PhotoSaveTest, SecondCropRefillsTheOpenWindow)
{
    Crop(1, QStringLiteral("first.JPG"), Picture(1000));
    const QImage second = Picture(30000, 300, 400);
    // A second crop is made while the window is still open. It must replace the labels, path and
    // estimate, and the save writes only the second picture: 300 wide, flagged on row 2, with the
    // row moving to 3.
    Crop(2, QStringLiteral("second.JPG"), second);
    EXPECT_EQ(Form2->Label5->Caption(), QStringLiteral("李四"));
    EXPECT_EQ(Form2->Label9->Caption(), QStringLiteral("文件存储路径:") + PathOf("second.JPG"));
    EXPECT_EQ(Form2->Label12->Caption(), QStringLiteral("估计存盘文件大小为:") + FormatKb(JpegSize(second)) + "Kb");
    Form2->Button1->Click();
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("second.JPG")});
    EXPECT_EQ(graphics::LoadJpegFile(PathOf("second.JPG")).Width(), 300);
    EXPECT_EQ(Form1->StringGrid1->Cell(5, 1), QString());
    EXPECT_EQ(Form1->StringGrid1->Cell(5, 2), QStringLiteral("是"));
    EXPECT_EQ(Form1->StringGrid1->CurrentRow(), 3);
}

TEST_F(PhotoSaveTest, FailedWriteNamesThePathAndChangesNothing)
{
    // A regular file where the photo folder should be.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    WriteFileBytes(blocker, "not a folder");
    Form1->Edit2->SetText(blocker);
    Form1->StringGrid1->SetCurrentRow(1);
    Form1->Image3->SetPicture(Picture(2000));
    Form1->PhotoFileName = win32::JoinPath(blocker, kName);
    Form1->Edit1->SetText(kName);
    Form2->ShowForm();
    Form2->Button1->Click();
    const QStringList errors = ui.Texts("error");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(win32::JoinPath(blocker, kName))) << errors[0].toStdString();
    // The error must give more than the path: at least 20 further characters for the reason.
    EXPECT_GT(errors[0].size(), win32::JoinPath(blocker, kName).size() + 20) << "no reason given";
    // Nothing is written: the blocker keeps its bytes, no file of that name appears beside it, and
    // the window, name, flag and row stay as they were.
    EXPECT_EQ(Bytes(blocker), QByteArray("not a folder"));
    EXPECT_EQ(Form1->StringGrid1->Cell(5, 1), QString());
    EXPECT_EQ(Form1->StringGrid1->CurrentRow(), 1);
    EXPECT_TRUE(Form2->IsShowing());
    EXPECT_EQ(Form1->Edit1->Text(), kName);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter(kName), QStringList());
}

TEST_F(PhotoSaveTest, EmptyFolderAsksForOneAndCropsAgain)
{
    Crop(1, kName);
    // The folder is emptied after the crop. RzBitBtn4's handler is replaced to count how often a
    // new crop is asked for, and to perform one for row 2.
    Form1->Edit2->SetText(QString());
    int crops = 0;
    Form1->RzBitBtn4->OnClick = [&](TObject *) {
        ++crops;
        Crop(2, QStringLiteral("again.JPG"));
    };

    // No folder chosen: nothing more happens.
    ui.folders = {QString()};
    Form2->Button1->Click();
    EXPECT_EQ(ui.Texts("message").first(), QStringLiteral("照片存到那里呢?"));
    EXPECT_EQ(crops, 0);
    EXPECT_TRUE(Form2->IsShowing());

    ui.Clear();
    ui.folders = {folder};
    // When a folder is chosen, it is entered in Edit2 and one new crop refills the window with the
    // new path. Nothing is saved on this click.
    Form2->Button1->Click();
    EXPECT_EQ(ui.Texts("message"), QStringList{QStringLiteral("照片存到那里呢?")});
    EXPECT_EQ(Form1->Edit2->Text(), folder);
    EXPECT_EQ(crops, 1);
    EXPECT_TRUE(Form2->IsShowing());
    EXPECT_EQ(Form2->Label9->Caption(), QStringLiteral("文件存储路径:") + PathOf("again.JPG"));
    EXPECT_TRUE(Entries().isEmpty());
}

TEST_F(PhotoSaveTest, EmptyOrUnsafeNameWritesNothing)
{
    Crop(1, kName);
    // An empty name gives its own message and closes the window. A name with "*" gives the
    // invalid-name message, leaves the window open and writes nothing.
    Form1->Edit1->SetText(QString());
    Form2->Button1->Click();
    EXPECT_EQ(ui.Texts(), QStringList{QStringLiteral("文件名为空!!")});
    EXPECT_FALSE(Form2->IsShowing());

    ui.Clear();
    Crop(1, QStringLiteral("a*b.JPG"));
    Form2->Button1->Click();
    EXPECT_EQ(ui.Texts(), QStringList{QStringLiteral("文件名不合法:a*b.JPG")});
    EXPECT_TRUE(Form2->IsShowing());
    EXPECT_TRUE(Entries().isEmpty());
    EXPECT_EQ(Form1->StringGrid1->Cell(5, 1), QString());
}

TEST_F(PhotoSaveTest, QualityBox)
{
    const QImage picture = Picture(20000);
    Crop(1, kName, picture);
    const QString at94 = QStringLiteral("估计存盘文件大小为:") + FormatKb(JpegSize(picture, 94));

    // A letter is refused with a message, and the box keeps 94. The estimate keeps its "Kb" suffix
    // because it is not recomputed.
    Type("a");
    EXPECT_EQ(ui.Texts(), QStringList{QStringLiteral("只能输入数字")});
    EXPECT_EQ(Form2->Edit1->Text(), QStringLiteral("94"));
    EXPECT_EQ(Form2->Label12->Caption(), at94 + "Kb");

    // Emptying the box shows nothing and keeps the last estimate.
    ui.Clear();
    Form2->Edit1->SetText(QString());
    EXPECT_TRUE(ui.records.isEmpty());
    EXPECT_EQ(Form2->Label12->Caption(), at94 + "Kb");

    // Typing "0" into the empty box is out of range. The box resets to 94, and the estimate is
    // recomputed at 94, this time without "Kb".
    Type("0");
    ASSERT_EQ(ui.records.size(), 1);
    EXPECT_EQ(ui.records[0].kind, QStringLiteral("box"));
    EXPECT_EQ(ui.records[0].text, QStringLiteral("请输入1和100之间的数值"));
    EXPECT_EQ(ui.records[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(Form2->Edit1->Text(), QStringLiteral("94"));
    EXPECT_EQ(Form2->Label12->Caption(), at94);

    ui.Clear();
    Form2->Edit1->SetText(QString());
    // "1", "10" and "100" are each in range, so no message appears. Another "0" would make 1000,
    // which is refused and resets the box to 94.
    Type("100");
    EXPECT_TRUE(ui.records.isEmpty());
    EXPECT_EQ(Form2->Label12->Caption(), QStringLiteral("估计存盘文件大小为:") + FormatKb(JpegSize(picture, 100)));
    Type("0");
    EXPECT_EQ(ui.Texts(), QStringList{QStringLiteral("请输入1和100之间的数值")});
    EXPECT_EQ(Form2->Edit1->Text(), QStringLiteral("94"));

    // A pasted text that is no number.
    ui.Clear();
    // Text set all at once, as a paste would, goes to the range check rather than the typing
    // check.
    Form2->Edit1->SetText(QStringLiteral("abc"));
    EXPECT_EQ(ui.Texts(), QStringList{QStringLiteral("请输入1和100之间的数值")});
    EXPECT_EQ(Form2->Edit1->Text(), QStringLiteral("94"));

    // An empty box at the save: the conversion error, nothing written.
    ui.Clear();
    // Saving with an empty quality box raises one error box and writes nothing. The window stays
    // open.
    Form2->Edit1->SetText(QString());
    Form2->Button1->Click();
    EXPECT_EQ(ui.Texts("error").size(), 1);
    EXPECT_TRUE(Entries().isEmpty());
    EXPECT_TRUE(Form2->IsShowing());
}

// The quality box's key handler sees typed characters only: Alt+S reaches the mnemonic of
// "保存(&S)", Tab and Shift+Tab move the focus, Escape and Ctrl combinations are no typing.
TEST_F(PhotoSaveTest, QualityBoxLeavesAltTabAndControlKeysToTheWindow)
{
    Crop(1, kName);
    QWidget *edit = Form2->Edit1->Widget();
    // The window has to be really active so that key clicks reach the focused widget and Tab moves
    // focus.
    Form2->Widget()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form2->Widget()));
    Form2->Edit1->SetFocus();
    ASSERT_TRUE(edit->hasFocus());

    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_FALSE(edit->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(edit->hasFocus());
    // Escape and Ctrl+A must raise no message, must not change the text and must not save.
    QTest::keyClick(edit, Qt::Key_Escape);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(ui.records.isEmpty()) << ui.Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Form2->Edit1->Text(), QStringLiteral("94"));
    EXPECT_TRUE(Entries().isEmpty());

    // The mnemonic presses the button as a click would, a moment later.
    QTest::keyClick(edit, Qt::Key_S, Qt::AltModifier);
    // The mnemonic's click arrives through the event loop, so the test pumps events until the
    // window has closed.
    EXPECT_TRUE(testsupport::PumpUntil([] { return !Form2->IsShowing(); }));
    EXPECT_TRUE(ui.records.isEmpty()) << ui.Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Entries(), QStringList{kName});
}

TEST_F(PhotoSaveTest, PrepareConfirmSavesOnlyInABatchThatSkipsTheWindow)
{
    // With no batch running, PrepareConfirm fills the labels for row 2 without showing the window
    // or writing a file.
    Form1->StringGrid1->SetCurrentRow(2);
    Form1->Image3->SetPicture(Picture(3000));
    Form1->PhotoFileName = PathOf(kName);
    Form1->Edit1->SetText(kName);
    Form2->PrepareConfirm();
    EXPECT_FALSE(Form2->IsShowing());
    EXPECT_EQ(Form2->Label5->Caption(), QStringLiteral("李四"));
    EXPECT_TRUE(Entries().isEmpty());

    // The batch goes on with the next picture of its list.
    const QString next = dir.filePath(QStringLiteral("next.jpg"));
    // The batch list in Form7's grid names next.jpg, a 40×30 picture. Its row 2 follows the
    // current row 1.
    WriteFileBytes(next, graphics::EncodeJpeg(PictureBitmap(0, 0, 40, 30), 90));
    Form7->StringGrid1->SetRowCount(3);
    Form7->StringGrid1->SetRow(2, {"2", "next.jpg", dir.path() + "/"});
    Form7->StringGrid1->SetCurrentRow(1);
    Form1->BatchMode = -1;
    Form7->CheckBox3->SetChecked(true);
    Form2->PrepareConfirm();
    // The save happened without the window, flagging row 2 and moving the roster to row 3. The
    // batch then loaded next.jpg, shown by WorkBitmap's width of 40.
    EXPECT_EQ(WorkBitmap->Width(), 40);
    EXPECT_EQ(Entries(), QStringList{kName});
    EXPECT_EQ(Form1->StringGrid1->Cell(5, 2), QStringLiteral("是"));
    EXPECT_EQ(Form1->StringGrid1->CurrentRow(), 3);
    EXPECT_FALSE(Form2->IsShowing());
    EXPECT_EQ(Form1->Edit1->Text(), QString());
}

TEST_F(PhotoSaveTest, SetJpegDensityPatchesTheFirstJfifInTheFirst50Bytes)
{
    const QString path = dir.filePath(QStringLiteral("density.bin"));
    QByteArray data(80, 'x');
    // "JFIF\0" is placed at offset 30. The density bytes land 7 bytes after its start, at 37 to
    // 41, just as a real header's identifier at offset 6 puts them at 13. The unit byte and the
    // densities 300 and 72 are written there.
    data.replace(30, 5, QByteArray("JFIF\0", 5));
    WriteFileBytes(path, data);
    SetJpegDensity(path, 300, 72);
    QByteArray expected = data;
    expected.replace(37, 5, QByteArray("\x01\x01\x2C\x00\x48", 5));
    EXPECT_EQ(Bytes(path), expected);

    // Beyond the first 50 bytes, or no identifier at all: unchanged.
    data = QByteArray(80, 'x');
    // An identifier starting at offset 50 lies outside offsets 0 to 49, so the file stays byte for
    // byte the same.
    data.replace(50, 5, QByteArray("JFIF\0", 5));
    WriteFileBytes(path, data);
    SetJpegDensity(path, 300, 300);
    EXPECT_EQ(Bytes(path), data);
}

} // namespace

// A start with a stored quality, before any photo.
class PhotoSaveTestAtStart : public KameritTest {};

TEST_F(PhotoSaveTestAtStart, StoredQualityLoadsSilentlyBeforeAnyCrop)
{
    {
        // The inner block ends the TIniFile's life before Start, so the stored quality of 80 is in
        // place when the program starts.
        TIniFile ini(IniPath());
        ini.WriteString(QStringLiteral("程序参数"), "m2.Edit1.Text", QStringLiteral("80"));
    }
    Start();
    // Loading the stored value shows no range or digit message.
    EXPECT_EQ(Form2->Edit1->Text(), QStringLiteral("80"));
    EXPECT_TRUE(ui.records.isEmpty());
}
