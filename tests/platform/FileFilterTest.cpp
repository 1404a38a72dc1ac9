// File-dialog filters: patterns that match every letter case.
#include "TestSupport.h"

#include "vcl/Ui.h"

#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(FileFilter, EveryLetterOfAPatternMatchesEitherCase)
{
    // The input pairs description|pattern. Each letter becomes a class such as [jJ], '*' and '.'
    // stay as they are, and the pairs are joined with ';;'.
    EXPECT_EQ(vcl::QtFileFilter(QStringLiteral("jpge|*.jpg|bmp|*.bmp|all|*.*")),
              QStringLiteral("jpge (*.[jJ][pP][gG]);;bmp (*.[bB][mM][pP]);;all (*.*)"));
    // Patterns split by ';' within one entry become space-separated, and an upper-case pattern
    // gets the same classes.
    EXPECT_EQ(vcl::QtFileFilter(QStringLiteral("表格|*.xls;*.XLSX")),
              QStringLiteral("表格 (*.[xX][lL][sS] *.[xX][lL][sS][xX])"));
    // Empty input gives an empty filter.
    EXPECT_EQ(vcl::QtFileFilter(QString()), QString());
}

// Qt's own file dialog understands the patterns: it lists a file whatever the case of its
// extension, and nothing else.
TEST(FileFilter, DialogListsFilesWhateverTheCaseOfTheirExtension)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *name : {"a.jpg", "b.JPG", "c.Jpg", "d.jPg", "e.bmp", "f.jpg.txt", "g.xlsx", "h.XLS"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char *filter;
        QStringList listed;
    } cases[] = {
        {"jpge|*.jpg|bmp|*.bmp|all|*.*", {"a.jpg", "b.JPG", "c.Jpg", "d.jPg"}},
        {"excel2003|*.xls;*.xlsx", {"g.xlsx", "h.XLS"}},
    };
    for (const Case &c : cases) {
        QFileDialog dialog(nullptr, QString(), dir.path(), vcl::QtFileFilter(QString::fromUtf8(c.filter)));
        // The non-native dialog is forced so that its QFileSystemModel child exists to inspect.
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        auto *model = dialog.findChild<QFileSystemModel *>();
        ASSERT_NE(model, nullptr);
        bool loaded = false;
        // The model fills asynchronously, so rows are read only after directoryLoaded names this
        // folder.
        QObject::connect(model, &QFileSystemModel::directoryLoaded, [&](const QString &path) {
            loaded = loaded || path == dir.path();
        });
        const QModelIndex folder = model->index(dir.path());
        ASSERT_TRUE(testsupport::PumpUntil([&] { return loaded; }));
        QStringList listed;
        // Only the first filter is active, so "all (*.*)" lets nothing else through; f.jpg.txt is
        // left out because a pattern must match the whole name.
        for (int r = 0; r < model->rowCount(folder); ++r)
            listed << model->index(r, 0, folder).data().toString();
        listed.sort();
        EXPECT_EQ(listed, c.listed) << c.filter;
    }
}
