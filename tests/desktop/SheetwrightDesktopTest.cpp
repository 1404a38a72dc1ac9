// The sheet printer's windows on a real desktop (Xvfb with openbox).
#include "DesktopSupport.h"

#include "MainWindow.h"
#include "RecordSheet.h"

#include "report/Print.h"
#include "vcl/Application.h"
#include "win32/Registry.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProgressDialog>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class SheetwrightDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        win32::SetRegistryFolder(dir.path());
        vcl::Application->CreateForm(Main);
        QR = new TQR();
        Main->ShowForm();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Main->Widget()));
    }

    void TearDown() override
    {
        vcl::Application->DestroyForms();
        delete QR;
        QR = nullptr;
        win32::SetRegistryFolder(QString());
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(SheetwrightDesktop, MainWindowFillsTheScreenWithItsCaptionsWhole)
{
    EXPECT_TRUE(desktop::WaitFor([] { return Main->Widget()->isMaximized(); }, 5000));
    const QStringList clipped = vcl::ClippedCaptions(Main) + vcl::CutOffControls(Main);
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join(QLatin1Char('\n')).toStdString();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(screen.contains(Main->Widget()->frameGeometry()));
}

// Names, dates and identity numbers show whole in their columns, in the grid's own font.
TEST_F(SheetwrightDesktop, GridShowsNamesDatesAndNumbersWhole)
{
    const QFontMetrics fm(Main->Sg->View()->font());
    const struct {
        int column;
        const char *value;
    } cases[] = {{1, "欧阳小明"}, {3, "2010-09-01"}, {9, "440103201009011234"}, {24, "2019-09-01"},
                 {31, "13800138000"}, {57, "440103198001011234"}};
    for (const auto &c : cases)
        EXPECT_GE(Main->Sg->ColWidth(c.column), fm.horizontalAdvance(QString::fromUtf8(c.value)) + 4) << c.value;
}

// The preview opens over nearly the whole screen with the page as wide as the window; the
// printing progress window is wide enough for the window manager to show its caption whole.
TEST_F(SheetwrightDesktop, PreviewFillsTheScreenAndTheProgressCaptionShowsWhole)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QRect shown;
    QPrintPreviewWidget::ZoomMode mode = QPrintPreviewWidget::CustomZoom;
    QTimer::singleShot(0, [&] {
        desktop::WaitFor([] { return qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget()); }, 10000);
        auto *preview = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        desktop::WaitFor([&] { return preview->frameGeometry().width() * 10 >= screen.width() * 9; }, 5000);
        shown = preview->frameGeometry();
        if (auto *view = preview->findChild<QPrintPreviewWidget *>())
            mode = view->zoomMode();
        preview->reject();
    });
    QR->ShowPreview(Main->Widget());
    EXPECT_GE(shown.width() * 10, screen.width() * 9) << shown.width();
    EXPECT_GE(shown.height() * 10, screen.height() * 9) << shown.height();
    EXPECT_EQ(mode, QPrintPreviewWidget::FitToWidth);

    report::DirectPrintRun run(3, Main->Widget());
    auto *progress = Main->Widget()->findChild<QProgressDialog *>();
    ASSERT_NE(progress, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(progress));
    QFont title = progress->font();
    title.setBold(true);
    // The title bar holds the caption in a bold face and three buttons.
    EXPECT_GE(progress->frameGeometry().width(), QFontMetrics(title).horizontalAdvance(progress->windowTitle()) + 120);
}
