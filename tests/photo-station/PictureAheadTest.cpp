// The picture decoded ahead on a worker thread: given out only for the file it was decoded from,
// unchanged since.
#include "PictureAhead.h"

#include "graphics/Jpeg.h"

#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::Solid;
using testsupport::WriteFileBytes;

TEST(PictureAhead, GivesThePictureOnlyForItsOwnUnchangedFile)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.jpg")), b = dir.filePath(QStringLiteral("b.jpg"));
    WriteFileBytes(a, graphics::EncodeJpeg(Solid(64, 48, 10, 20, 30), 90));
    WriteFileBytes(b, graphics::EncodeJpeg(Solid(32, 24, 200, 0, 0), 90));

    PictureAhead ahead;
    ahead.Start(a);
    std::optional<graphics::Bitmap> got = ahead.Take(a);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, graphics::LoadJpegFile(a));
    EXPECT_FALSE(ahead.Take(a)) << "given out once";

    ahead.Start(a);
    EXPECT_FALSE(ahead.Take(b)) << "another file";
    ahead.Start(b); // the list moved on before a was asked for
    EXPECT_FALSE(ahead.Take(a));
    EXPECT_TRUE(ahead.Take(b));

    // Several at a time, up to the depth; each given once, in any order.
    PictureAhead several(2);
    several.Start({QString(), b, a, dir.filePath(QStringLiteral("c.jpg"))});
    std::optional<graphics::Bitmap> second = several.Take(a);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Width(), 64);
    std::optional<graphics::Bitmap> first = several.Take(b);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Width(), 32);
    EXPECT_FALSE(several.Take(b));

    // Rewritten after its decode, or only touched: loaded anew by the caller.
    ahead.Start(a);
    ahead.Wait();
    WriteFileBytes(a, graphics::EncodeJpeg(Solid(80, 60, 0, 0, 255), 90));
    EXPECT_FALSE(ahead.Take(a));
    ahead.Start(a);
    ahead.Wait();
    {
        QFile touched(a);
        ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
        ASSERT_TRUE(touched.setFileTime(QDateTime::currentDateTime().addSecs(30), QFileDevice::FileModificationTime));
    }
    EXPECT_FALSE(ahead.Take(a));

    // A file that cannot be decoded, a missing one, no file: nothing, so the caller's own load
    // meets the error and reports it.
    const QString bad = dir.filePath(QStringLiteral("bad.jpg"));
    WriteFileBytes(bad, QByteArray("\xFF\xD8 not really a picture", 24));
    for (const QString &path : {bad, dir.filePath(QStringLiteral("missing.jpg")), QString()}) {
        ahead.Start(path);
        EXPECT_FALSE(ahead.Take(path)) << path.toStdString();
    }
}

// Large photos are not held several at a time: the nearest is always decoded ahead, the ones
// after it only while their decoded pictures fit in 256 MB together.
TEST(PictureAhead, LargePicturesAreDecodedAheadOnlyWhileTheyFitTheBudget)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList paths;
    for (int i = 0; i < 3; ++i) {
        paths << dir.filePath(QStringLiteral("big%1.jpg").arg(i));
        WriteFileBytes(paths.last(), graphics::EncodeJpeg(Solid(6000, 5000, 40, 80, uint8_t(120 + i)), 50)); // 90 MB decoded
    }
    PictureAhead ahead(4);
    ahead.Start(paths);
    EXPECT_FALSE(ahead.Take(paths[2])); // 270 MB with the two before it: not asked for
    EXPECT_TRUE(ahead.Take(paths[0]));
    EXPECT_TRUE(ahead.Take(paths[1]));

    // One that alone exceeds the budget is still decoded when it is the nearest.
    const QString huge = dir.filePath(QStringLiteral("huge.jpg"));
    WriteFileBytes(huge, graphics::EncodeJpeg(Solid(10000, 9000, 0, 0, 0), 50)); // 270 MB decoded
    ahead.Start({huge, paths[0]});
    EXPECT_FALSE(ahead.Take(paths[0]));
    EXPECT_TRUE(ahead.Take(huge));
}
