// The check window: a student's roster data beside the photo found in the photo folder.
#include "TestSupport.h"
#include "GridInput.h"
#include "KameritFixture.h"

#include "graphics/Jpeg.h"

#include <QDir>
#include <QFile>

using graphics::Bitmap;
using namespace vcl;

using testsupport::WriteFileBytes;

namespace {

// Encodes a one-colour picture as JPEG at quality 95. Fill takes the channels in blue, green, red
// order, so kRed still reads back as red after decoding.
QByteArray SolidJpeg(int w, int h, QRgb colour)
{
    Bitmap bmp(w, h);
    bmp.Fill(uint8_t(qBlue(colour)), uint8_t(qGreen(colour)), uint8_t(qRed(colour)));
    return graphics::EncodeJpeg(bmp, 95);
}

// Each channel may differ by up to 7. That absorbs the drift JPEG compression gives a flat colour,
// while kRed and kGreen still never pass as each other.
bool Near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) < 8 && std::abs(qGreen(a) - qGreen(b)) < 8 &&
           std::abs(qBlue(a) - qBlue(b)) < 8;
}

const QRgb kRed = qRgb(220, 30, 30);
const QRgb kGreen = qRgb(30, 200, 40);

} // namespace

// The number is read from column 3, the school code from 6, the class from 4 and the name from 1.
// A non-empty number becomes the whole name, inner and outer spaces kept. An empty number joins
// code, class and name with "_" untrimmed, so three empty cells still give "__.jpg".
TEST(DefaultPhotoName, IdElseCodeClassAndNameAsTheyStand)
{
    TStringGrid grid(nullptr);
    // Seven columns and two rows, so that column 6 and row 1 exist for the cells set below.
    grid.SetColCount(7);
    grid.SetRowCount(2);
    struct Case {
        const char *id, *code, *cls, *name, *expected;
    } cases[] = {
        {"11010119900101123X", "S1", "C1", "张三", "11010119900101123X.jpg"},
        {"", "3100001", "一班", "张三", "3100001_一班_张三.jpg"},
        {"", "", "", "", "__.jpg"},
        {" 123 ", "S1", "C1", "N", " 123 .jpg"},
        {"", " S1", "C 1", "N ", " S1_C 1_N .jpg"},
    };
    for (const Case &c : cases) {
        grid.SetCell(3, 1, QString::fromUtf8(c.id));
        grid.SetCell(6, 1, QString::fromUtf8(c.code));
        grid.SetCell(4, 1, QString::fromUtf8(c.cls));
        grid.SetCell(1, 1, QString::fromUtf8(c.name));
        EXPECT_EQ(DefaultPhotoName(&grid, 1), QString::fromUtf8(c.expected));
    }
}

class PhotoCheck : public KameritTest {
protected:
    void SetUp() override
    {
        KameritTest::SetUp();
        // Records are cleared after Start, so nothing shown while starting counts against the
        // tests' empty-record checks. Edit2 holds the folder the check window searches.
        Start();
        photos = dir.filePath(QStringLiteral("photos"));
        ASSERT_TRUE(QDir().mkpath(photos));
        Form1->Edit2->SetText(photos);
        ui.Clear();
    }

    // Puts a student into the roster row and right-clicks the row's name.
    void RightClick(int row, const QString &id, const QString &name = QStringLiteral("张三"),
                    const QString &code = QStringLiteral("S1"), const QString &cls = QStringLiteral("C1"))
    {
        auto *grid = Form1->StringGrid1;
        // Cells are in the grid's column order: row number, name, sex, number, class, "否", school
        // code. Column 1, the name, is the cell that gets right-clicked.
        const QString cells[7] = {QString::number(row), name, QStringLiteral("男"), id, cls,
                                  QStringLiteral("否"), code};
        for (int c = 0; c < 7; ++c)
            grid->SetCell(c, row, cells[c]);
        testsupport::GridClickCell(grid, Qt::RightButton, 1, row);
    }

    void ExpectLabels(const QString &name, const QString &id, const QString &cls)
    {
        EXPECT_EQ(Form10->Label5->Caption(), name);
        EXPECT_EQ(Form10->Label6->Caption(), QStringLiteral("男"));
        EXPECT_EQ(Form10->Label7->Caption(), id);
        EXPECT_EQ(Form10->Label8->Caption(), cls);
    }

    // The photo is shown stretched to the image's size, in the given colour.
    void ExpectPhoto(QRgb colour)
    {
        // Two opposite corners are sampled, so a picture drawn only in part, or offset within the
        // control, fails one of them.
        TImage *image = Form10->Image1;
        ASSERT_TRUE(image->Visible());
        const QImage pic = image->Picture();
        ASSERT_EQ(pic.size(), QSize(image->Width(), image->Height()));
        EXPECT_TRUE(Near(pic.pixel(0, 0), colour));
        EXPECT_TRUE(Near(pic.pixel(pic.width() - 1, pic.height() - 1), colour));
    }

    void ExpectNoPhoto()
    {
        EXPECT_FALSE(Form10->Image1->Visible());
        EXPECT_TRUE(Form10->Image1->Picture().isNull());
        EXPECT_TRUE(Form10->Label9->Visible());
        EXPECT_EQ(Form10->Label9->Caption(), QStringLiteral("没有找到照片."));
    }

    QString photos;
};

TEST_F(PhotoCheck, ShowsThePhotoFoundWithoutRegardToCase)
{
    // Saved as ".JPG" with a lower-case check digit; looked up as "...X.jpg".
    WriteFileBytes(photos + QStringLiteral("/11010119900101123x.JPG"), SolidJpeg(40, 52, kRed));
    // The roster spells the check digit in upper case and the lookup adds ".jpg", yet the file
    // saved with other case is found.
    RightClick(2, QStringLiteral("11010119900101123X"));
    EXPECT_TRUE(Form10->IsShowing());
    // The right click also makes its row the grid's current row.
    EXPECT_EQ(Form1->StringGrid1->CurrentRow(), 2);
    ExpectLabels(QStringLiteral("张三"), QStringLiteral("11010119900101123X"), QStringLiteral("C1"));
    ExpectPhoto(kRed);
    // No records means the lookup raised neither a message nor an error box.
    EXPECT_TRUE(ui.records.isEmpty());

    // Without a number: school code, class and name; a folder with the trailing "/" works alike.
    WriteFileBytes(photos + QStringLiteral("/S1_一班_李四.jpg"), SolidJpeg(30, 30, kGreen));
    // Switches to the same folder with a trailing "/".
    Form1->Edit2->SetText(photos + QLatin1Char('/'));
    RightClick(3, QString(), QStringLiteral("李四"), QStringLiteral("S1"), QStringLiteral("一班"));
    ExpectLabels(QStringLiteral("李四"), QString(), QStringLiteral("一班"));
    ExpectPhoto(kGreen);

    // A camera-size photo fills the picture the same way (decoded at an eighth of its size).
    WriteFileBytes(photos + QStringLiteral("/220102200001011234.JPG"), SolidJpeg(1800, 2400, kRed));
    RightClick(2, QStringLiteral("220102200001011234"));
    ExpectPhoto(kRed);

    Form10->BitBtn1->Click();
    EXPECT_FALSE(Form10->IsShowing());
}

TEST_F(PhotoCheck, NoPhotoShowsTheLabelAndAPhotoSavedLaterShowsOnTheNextClick)
{
    // A photo is shown first for student 1. The next click then proves the window drops it for a
    // student with none, rather than keeping the old picture.
    WriteFileBytes(photos + QStringLiteral("/1.jpg"), SolidJpeg(20, 20, kRed));
    RightClick(1, QStringLiteral("1"));
    ExpectPhoto(kRed);

    RightClick(2, QStringLiteral("2"), QStringLiteral("王五"));
    EXPECT_TRUE(Form10->IsShowing());
    ExpectLabels(QStringLiteral("王五"), QStringLiteral("2"), QStringLiteral("C1"));
    ExpectNoPhoto();

    // Written only after the first click reported no photo. The second click finds it, so the
    // folder is searched again on each click.
    WriteFileBytes(photos + QStringLiteral("/2.JPG"), SolidJpeg(20, 20, kGreen));
    RightClick(2, QStringLiteral("2"), QStringLiteral("王五"));
    ExpectPhoto(kGreen);
    EXPECT_TRUE(ui.records.isEmpty());
}

TEST_F(PhotoCheck, NamesThatLeaveTheFolderOrNameAFolderHaveNoPhoto)
{
    // outside.jpg sits one level above the photo folder, where "../outside" would reach. The
    // folder "7.jpg" is what the number "7" would name.
    WriteFileBytes(dir.filePath(QStringLiteral("outside.jpg")), SolidJpeg(20, 20, kRed));
    ASSERT_TRUE(QDir(photos).mkdir(QStringLiteral("7.jpg")));
    // Both kinds of separator, a folder name and wildcard characters. Each still shows the
    // student's data, but never a photo.
    for (const char *id : {"../outside", "..\\outside", "7", "a*", "a?b"}) {
        RightClick(1, QString::fromUtf8(id));
        EXPECT_TRUE(Form10->IsShowing()) << id;
        EXPECT_EQ(Form10->Label7->Caption(), QString::fromUtf8(id));
        ExpectNoPhoto();
    }
    EXPECT_TRUE(ui.records.isEmpty());
}

// A folder named like the photo, exactly as the lookup spells it, lies beside the photo saved
// as ".JPG": the photo is shown.
TEST_F(PhotoCheck, FolderNamedLikeThePhotoDoesNotHideIt)
{
    // The folder is spelled exactly as the lookup builds the name, so an exact-name match alone
    // would pick the folder over the ".JPG" file.
    ASSERT_TRUE(QDir(photos).mkdir(QStringLiteral("8.jpg")));
    WriteFileBytes(photos + QStringLiteral("/8.JPG"), SolidJpeg(20, 20, kGreen));
    RightClick(1, QStringLiteral("8"));
    ExpectPhoto(kGreen);
    EXPECT_TRUE(ui.records.isEmpty());
}

TEST_F(PhotoCheck, EmptyFolderLooksTheNameUpInTheCurrentFolder)
{
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(photos));
    // The photo folder is made the working folder, and the roster folder is then emptied, so
    // "5.jpg" can only be found relative to the working folder.
    WriteFileBytes(photos + QStringLiteral("/5.jpg"), SolidJpeg(20, 20, kGreen));
    Form1->Edit2->SetText(QString());
    RightClick(1, QStringLiteral("5"));
    // The working folder is restored before ExpectPhoto. A failing ASSERT inside it would return
    // early and leave the process in the photo folder.
    QDir::setCurrent(previous);
    ExpectPhoto(kGreen);
}

TEST_F(PhotoCheck, CorruptPhotoGivesTheErrorBoxAndNeverKeepsThePreviousPhoto)
{
    WriteFileBytes(photos + QStringLiteral("/1.jpg"), SolidJpeg(20, 20, kRed));
    // There are two kinds of bad file: bytes with no JPEG structure at all, and a valid JPEG cut
    // to half its length.
    WriteFileBytes(photos + QStringLiteral("/2.jpg"), QByteArray("not a picture at all"));
    QByteArray truncated = SolidJpeg(64, 64, kGreen);
    truncated.truncate(truncated.size() / 2);
    WriteFileBytes(photos + QStringLiteral("/3.jpg"), truncated);

    for (const char *id : {"2", "3"}) {
        // Window open with the previous student's photo.
        RightClick(1, QStringLiteral("1"));
        ExpectPhoto(kRed);
        ui.Clear();
        RightClick(2, QString::fromLatin1(id), QStringLiteral("赵六"));
        // Each bad file raises exactly one error box, and the window stays open with the new
        // student's data.
        EXPECT_EQ(ui.Texts(QStringLiteral("error")).size(), 1) << id;
        EXPECT_TRUE(Form10->IsShowing());
        ExpectLabels(QStringLiteral("赵六"), QString::fromLatin1(id), QStringLiteral("C1"));
        ExpectNoPhoto();
    }

    // Window closed: this click does not show it.
    Form10->BitBtn1->Click();
    ui.Clear();
    RightClick(2, QStringLiteral("2"), QStringLiteral("赵六"));
    EXPECT_EQ(ui.Texts(QStringLiteral("error")).size(), 1);
    EXPECT_FALSE(Form10->IsShowing());
}
