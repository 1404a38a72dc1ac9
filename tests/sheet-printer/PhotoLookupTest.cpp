// The student's photo: found in the photo folder only, decoded for its box, or none.
#include "SheetwrightFixture.h"

#include "report/Page.h"

#include <QFile>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Counts every opening of the watched files.
class OpenWatch {
public:
    OpenWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~OpenWatch()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    bool Add(const QString &path)
    {
        return fd_ >= 0 && inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS) >= 0;
    }
    int Opened()
    {
        int events = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (char *p = buffer; p < buffer + n;) {
                auto *e = reinterpret_cast<inotify_event *>(p);
                ++events;
                p += sizeof(inotify_event) + e->len;
            }
        }
        return events;
    }

private:
    int fd_;
};

class PhotoLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        photos = dir.filePath(QStringLiteral("photos"));
        // Decoys outside the photo folder, each a valid photo that must never be opened.
        decoy = dir.filePath(QStringLiteral("decoy.Jpg"));
        WritePhoto(decoy, Colour::Blue);
        WritePhoto(dir.filePath(QStringLiteral("outside/S9.Jpg")), Colour::Blue);

        WritePhoto(photos + QStringLiteral("/A1.JPG"), Colour::Red);
        WritePhoto(photos + QStringLiteral("/A2.jpg"), Colour::Red);
        WritePhoto(photos + QStringLiteral("/一年级1班/B1.Jpg"), Colour::Green);
        WritePhoto(photos + QStringLiteral("/Class2/B2.JPG"), Colour::Green);
        WritePhoto(photos + QStringLiteral("/C1.Jpg"), Colour::Red);
        WritePhoto(photos + QStringLiteral("/Class2/C1.Jpg"), Colour::Green);
        ASSERT_TRUE(QDir().mkpath(photos + QStringLiteral("/D1.Jpg")));
        WritePhoto(photos + QStringLiteral("/Class2/D1.Jpg"), Colour::Green);
        ASSERT_TRUE(QDir().mkpath(photos + QStringLiteral("/F1.Jpg")));
        WritePhoto(photos + QStringLiteral("/F1.JPG"), Colour::Red);
        WritePhoto(photos + QStringLiteral("/Class3"), Colour::Red);
        WritePhoto(photos + QStringLiteral("/CLASS3/G1.Jpg"), Colour::Green);
        WritePhoto(photos + QStringLiteral("/E1.jpeg"), Colour::Red);
        WritePhoto(photos + QStringLiteral("/11010120050404123X.jpg"), Colour::Red);
        WritePhoto(photos + QStringLiteral("/.Jpg"), Colour::Red);
        WritePhoto(photos + QStringLiteral("/Class2/.Jpg"), Colour::Red);
        WritePhoto(photos + QStringLiteral("/..Jpg"), Colour::Red);
        ASSERT_TRUE(QFile::link(decoy, photos + QStringLiteral("/link.Jpg")));
        ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("outside")), photos + QStringLiteral("/linkdir")));
        ASSERT_TRUE(QFile::link(photos + QStringLiteral("/A1.JPG"), photos + QStringLiteral("/Class2/L1.Jpg")));
    }

    void TearDown() override
    {
        PhotoFolder.clear();
        RowValues = RosterRow();
    }

    QImage Lookup(const QString &folder, const QString &number, const QString &subfolder)
    {
        PhotoFolder = folder;
        RowValues[kIdNumberColumn] = number;
        report::Image target;
        target.picture = QImage(4, 4, QImage::Format_RGB32); // whatever the previous sheet held
        FindStudentPhoto(subfolder, target);
        return target.picture;
    }

    QTemporaryDir dir;
    QString photos;
    QString decoy;
};

TEST_F(PhotoLookup, NamesAreResolvedInsideThePhotoFolderOnly)
{
    struct Case {
        const char *number;
        const char *subfolder;
        Colour expected;
    } cases[] = {
        {"A1", "", Colour::Red},                      // ".JPG" as the photo station writes it
        {"a2", "", Colour::Red},                      // any case
        {"B1", "一年级1班", Colour::Green},            // only in the subfolder
        {"B2", "CLASS2", Colour::Green},              // the subfolder in another case
        {"C1", "Class2", Colour::Red},                // the photo folder's own photo wins
        {"D1", "Class2", Colour::Green},              // a folder named like the photo is no photo
        {"F1", "", Colour::Red},                      // nor does it hide the photo beside it
        {"G1", "Class3", Colour::Green},              // a file named like the subfolder hides nothing
        {"E1", "", Colour::None},                     // no other extension
        {"11010120050404123x", "", Colour::Red},      // a final x matches X
        {"L1", "Class2", Colour::Red},                // a link that stays inside the folder
        {"", "", Colour::None},                       // no number: no photo, not ".Jpg"
        {"", "Class2", Colour::None},
        {".", "", Colour::None},
        {"..", "", Colour::None},
        {"../decoy", "", Colour::None},
        {"..\\decoy", "", Colour::None},
        {"/decoy", "", Colour::None},
        {"decoy", "..", Colour::None},
        {"decoy", ".", Colour::None},
        {"decoy", "../", Colour::None},
        {"S9", "../outside", Colour::None},
        {"S9", "photos/../../outside", Colour::None},
        {"link", "", Colour::None},                   // a link to a file outside the folder
        {"S9", "linkdir", Colour::None},              // a link to a folder outside it
        {"X9", "", Colour::None},
    };
    OpenWatch watch;
    ASSERT_TRUE(watch.Add(decoy));
    ASSERT_TRUE(watch.Add(dir.filePath(QStringLiteral("outside/S9.Jpg"))));
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.number) + " in " + c.subfolder);
        EXPECT_STREQ(ColourName(ColourOf(Lookup(photos, QString::fromUtf8(c.number), QString::fromUtf8(c.subfolder)))),
                     ColourName(c.expected));
    }
    // A NUL in a part.
    EXPECT_TRUE(Lookup(photos, QStringLiteral("A1") + QChar(0) + QStringLiteral("x"), QString()).isNull());
    EXPECT_TRUE(Lookup(photos, QStringLiteral("B1"), QStringLiteral("一年级1班") + QChar(0)).isNull());
    EXPECT_EQ(watch.Opened(), 0) << "a file outside the photo folder was opened";
}

TEST_F(PhotoLookup, NoFolderMeansNoPhoto)
{
    // The photo folder's parent holds a photo of the same name as the relative lookups.
    WritePhoto(dir.filePath(QStringLiteral("A1.Jpg")), Colour::Blue);
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(photos));
    for (const QString &folder : {QString(), QStringLiteral("."), QStringLiteral(".."), dir.filePath(QStringLiteral("none"))})
        EXPECT_TRUE(Lookup(folder, QStringLiteral("A1"), QString()).isNull()) << folder.toStdString();
    QDir::setCurrent(previous);
    // The lookup of the sheet itself: the file it takes.
    EXPECT_EQ(StudentPhotoFile(photos, QStringLiteral("a1"), QString()), photos + QStringLiteral("/A1.JPG"));
    EXPECT_EQ(StudentPhotoFile(photos + QLatin1Char('/'), QStringLiteral("B2"), QStringLiteral("class2")),
              photos + QStringLiteral("/Class2/B2.JPG"));
}

TEST_F(PhotoLookup, PhotoThatCannotBeDecodedLeavesTheTargetEmpty)
{
    QFile damaged(photos + QStringLiteral("/Z1.Jpg"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray("\xFF\xD8\xFF", 3));
    damaged.close();
    QFile empty(photos + QStringLiteral("/Z2.Jpg"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();

    PhotoFolder = photos;
    for (const char *number : {"Z1", "Z2"}) {
        RowValues[kIdNumberColumn] = QString::fromLatin1(number);
        report::Image sheetPhoto;
        sheetPhoto.picture = QImage(4, 4, QImage::Format_RGB32);
        EXPECT_THROW(FindStudentPhoto(QString(), sheetPhoto), vcl::Exception) << number;
        EXPECT_TRUE(sheetPhoto.picture.isNull()) << number;

        vcl::TImage view(nullptr);
        RowValues[kIdNumberColumn] = QStringLiteral("A1");
        FindStudentPhoto(QString(), view);
        ASSERT_EQ(ColourOf(view.Picture()), Colour::Red);
        RowValues[kIdNumberColumn] = QString::fromLatin1(number);
        EXPECT_THROW(FindStudentPhoto(QString(), view), vcl::Exception) << number;
        EXPECT_TRUE(view.Picture().isNull()) << number;
    }
}

// A photo is decoded no larger than it is shown or printed: the sheet's box needs 269 x 332
// pixels at print resolution, the main window's view 129 x 158.
TEST_F(PhotoLookup, PhotoIsDecodedForItsBox)
{
    graphics::Bitmap photo(1200, 1600);
    photo.Fill(0, 0, 255);
    QFile file(photos + QStringLiteral("/G1.Jpg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(graphics::EncodeJpeg(photo, 90));
    file.close();
    PhotoFolder = photos;
    RowValues[kIdNumberColumn] = QStringLiteral("G1");

    report::Image sheetPhoto;
    sheetPhoto.bounds = QRect(273, 24, 86, 106);
    FindStudentPhoto(QString(), sheetPhoto);
    EXPECT_EQ(sheetPhoto.picture.size(), QSize(300, 400)); // a quarter: an eighth is too small
    EXPECT_EQ(ColourOf(sheetPhoto.picture), Colour::Red);

    vcl::TImage view(nullptr);
    view.SetBounds(8, 136, 129, 158);
    FindStudentPhoto(QString(), view);
    EXPECT_EQ(view.Picture().size(), QSize(150, 200));
    EXPECT_EQ(ColourOf(view.Picture()), Colour::Red);
}

} // namespace
