// The photo station's windows on a real desktop (Xvfb with openbox): layout at first show,
// whole captions, and the boxes of a save without a photo folder answered from the keyboard.
#include "DesktopSupport.h"

#include "Forms.h"
#include "../photo-station/KameritCaptionChecks.h"

#include "vcl/Application.h"
#include "vcl/ComCtrls.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace vcl;
using testsupport::ClippedOnEveryPage;
using testsupport::CutOff;

namespace {

class KameritDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // With a settings file the start asks nothing.
        QFile ini(dir.filePath(QStringLiteral("mysetfile.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.close();
        SetProgramFolder(dir.path());
        CreateAllForms();
        Form1->ShowForm();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1->Widget()));
        // The window manager has framed the window.
        desktop::WaitFor([] { return Form1->Widget()->frameGeometry() != Form1->Widget()->geometry(); }, 5000);
        Form3->Close();
    }

    void TearDown() override
    {
        Application->DestroyForms();
        SetProgramFolder(QString());
    }

    QTemporaryDir dir;
};

QRect OnScreen(const QWidget *w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// How far a column falls short of showing a text whole in its grid's font, with the text's
// margins of 2 pixels.
int Shortfall(TStringGrid *grid, int col, const QString &text)
{
    const int needs = QFontMetrics(grid->View()->font()).horizontalAdvance(text) + 4;
    return std::max(0, needs - grid->ColWidth(col));
}

// A window's place in the window manager's stacking order, bottom first. The native window's
// id is asked of the window itself: a change of its stay-on-top flag gives it a new one.
int StackPosition(const QWidget *w)
{
    return w->windowHandle() ? desktop::Stacking().indexOf(w->windowHandle()->winId()) : -1;
}


} // namespace

TEST_F(KameritDesktop, FirstShowFillsTheViewAndTheWholeCropBoxIsOnTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(Form1->ScrollBox1->Width(), Form1->Panel1->Width() - 6);
    EXPECT_EQ(Form1->ScrollBox1->Height(), Form1->Panel1->Height() - Form1->Panel3->Height());
    EXPECT_TRUE(screen.contains(Form1->Widget()->frameGeometry()));
    const QRect view = OnScreen(static_cast<QScrollArea *>(Form1->ScrollBox1->Widget())->viewport());
    const QRect box = OnScreen(Form1->RzPanel1->Widget());
    EXPECT_TRUE(view.contains(box));
    EXPECT_TRUE(screen.contains(box));
    printf("screen %dx%d: window %dx%d, view %dx%d, crop box %dx%d\n", screen.width(), screen.height(),
           Form1->Widget()->frameGeometry().width(), Form1->Widget()->frameGeometry().height(), view.width(),
           view.height(), box.width(), box.height());
}

TEST_F(KameritDesktop, EveryWindowShowsItsCaptionsWhole)
{
    for (TForm *form : {static_cast<TForm *>(Form1), static_cast<TForm *>(Form2), static_cast<TForm *>(Form3),
                        static_cast<TForm *>(Form4), static_cast<TForm *>(Form7), static_cast<TForm *>(Form9),
                        static_cast<TForm *>(Form10), static_cast<TForm *>(Form11), static_cast<TForm *>(excelopen),
                        static_cast<TForm *>(Form12), static_cast<TForm *>(Form13)}) {
        form->ShowForm();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form->Widget()));
        const QStringList clipped = ClippedOnEveryPage(form) + CutOff(form);
        EXPECT_TRUE(clipped.isEmpty()) << form->Name.toStdString() << ": " << clipped.join(QLatin1Char('\n')).toStdString();
        if (form != Form1)
            form->Close();
    }
}

// In the confirm window, typed on the keyboard: Tab and Shift+Tab move the focus out of the
// quality box and back; Alt+S saves, which without a photo folder asks for one; cancelling the
// folder dialog warns. Each box comes above the confirm window, which stays on top, with the
// keyboard, and is answered by a key.
TEST_F(KameritDesktop, SaveWithoutFolderIsAnsweredFromTheKeyboardAboveTheConfirmWindow)
{
    Form1->StringGrid1->SetRow(1, {"1", "张三", "男", "110101200001011234", "一班", "否"});
    Form1->StringGrid1->SetCurrentRow(1);
    QImage picture(390, 480, QImage::Format_RGB888);
    picture.fill(QColor(150, 140, 128));
    Form1->Image3->SetPicture(picture);
    Form1->Edit2->SetText(QString());
    Form1->Edit1->SetText(QStringLiteral("110101200001011234.JPG"));
    Form1->PhotoFileName = QStringLiteral("110101200001011234.JPG");

    auto box = [](const QString &text) {
        return [text](QWidget *w) {
            auto *b = qobject_cast<QMessageBox *>(w);
            return b && b->text().contains(text);
        };
    };
    desktop::ModalAnswerer answerer({
        {QStringLiteral("the box asking for a folder"), box(QStringLiteral("照片存到那里呢?")), QStringLiteral("Return")},
        {QStringLiteral("the folder dialog"), [](QWidget *w) { return qobject_cast<QFileDialog *>(w) != nullptr; },
         QStringLiteral("Escape")},
        {QStringLiteral("the warning"), box(QStringLiteral("你没有选取任何目录！")), QStringLiteral("Return")},
    });

    Form2->ShowForm();
    ASSERT_TRUE(desktop::WaitFor([] { return desktop::OnTopWithKeyboard(Form2->Widget()); }, 5000))
        << desktop::Describe().toStdString();
    QWidget *quality = Form2->Edit1->Widget();
    Form2->Edit1->SetFocus();
    ASSERT_TRUE(desktop::WaitFor([quality] { return quality->hasFocus(); }));

    desktop::Key(QStringLiteral("Tab"));
    EXPECT_TRUE(desktop::WaitFor([quality] { return !quality->hasFocus(); }, 3000)) << "Tab kept the focus";
    desktop::Key(QStringLiteral("shift+Tab"));
    EXPECT_TRUE(desktop::WaitFor([quality] { return quality->hasFocus(); }, 3000)) << "Shift+Tab did not come back";
    EXPECT_EQ(Form2->Edit1->Text(), QStringLiteral("94"));

    desktop::Key(QStringLiteral("alt+s"));
    EXPECT_TRUE(desktop::WaitFor([&] { return answerer.Done(); }, 30000)) << answerer.Answered() << " answered";
    EXPECT_TRUE(answerer.failures.isEmpty()) << answerer.failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Form1->Edit2->Text(), QString());
    EXPECT_TRUE(Form2->IsShowing());
}

// The roster grids show a three-character name and an 18-digit number whole; the naming
// window's grids show the roster's column titles whole.
TEST_F(KameritDesktop, GridsShowNamesNumbersAndTitlesWhole)
{
    const QString name = QStringLiteral("欧阳娜"), id = QStringLiteral("44010320100901123X");
    for (TStringGrid *grid : {Form1->StringGrid1, excelopen->StringGrid1}) {
        EXPECT_EQ(Shortfall(grid, 1, name), 0) << grid->Name.toStdString();
        EXPECT_EQ(Shortfall(grid, 3, id), 0) << grid->Name.toStdString();
    }
    Form12->ShowForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form12->Widget()));
    for (TStringGrid *grid : {Form12->StringGrid1, Form12->StringGrid2})
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(Shortfall(grid, c, grid->Cell(c, 0)), 0) << grid->Cell(c, 0).toStdString();
    // No cell is marked before the operator clicks one.
    EXPECT_TRUE(Form12->StringGrid1->View()->selectionModel()->selectedIndexes().isEmpty());
    Form12->Close();
}

// The confirm window shows the photo's file name whatever the folder, the whole path as its
// tooltip, and every caption whole (the quality help's last line included).
TEST_F(KameritDesktop, ConfirmWindowShowsTheFileNameOfADeepFolder)
{
    const QString folder = QStringLiteral("/home/teacher/学校照片存放/2024届新生入学照片/一年级/三班/第二批");
    const QString name = QStringLiteral("44010320100901123X.JPG");
    QImage picture(390, 480, QImage::Format_RGB888);
    picture.fill(QColor(150, 140, 128));
    Form1->Image3->SetPicture(picture);
    Form1->PhotoFileName = folder + QLatin1Char('/') + name;
    Form2->ShowForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form2->Widget()));
    auto *path = static_cast<QLabel *>(Form2->Label9->Widget());
    EXPECT_TRUE(path->text().endsWith(name)) << path->text().toStdString();
    EXPECT_EQ(path->toolTip(), QStringLiteral("文件存储路径:") + folder + QLatin1Char('/') + name);
    const QStringList clipped = ClippedOnEveryPage(Form2);
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join(QLatin1Char('\n')).toStdString();
    Form2->Close();
}

// The batch crop window stays on top; it opens where it leaves the crop box free (on a screen
// too small for that, at least the box's middle), on the screen; the missing-photo list shown
// while it is open is never below it.
TEST_F(KameritDesktop, BatchCropWindowKeepsOffTheCropBoxAndTheList)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect box = OnScreen(Form1->RzPanel1->Widget());
    Form7->ShowForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form7->Widget()));
    desktop::WaitFor([] { return Form7->Widget()->frameGeometry() != Form7->Widget()->geometry(); }, 5000);
    const QRect crop = Form7->Widget()->frameGeometry();
    EXPECT_TRUE(screen.contains(crop));
    EXPECT_FALSE(crop.contains(box.center()));
    const bool roomBeside = box.left() - screen.left() >= crop.width() || screen.right() - box.right() >= crop.width() ||
                            box.top() - screen.top() >= crop.height() || screen.bottom() - box.bottom() >= crop.height();
    if (roomBeside) {
        EXPECT_FALSE(crop.intersects(box));
    }
    printf("screen %dx%d: crop box %d,%d %dx%d; batch crop window %d,%d %dx%d\n", screen.width(), screen.height(),
           box.x(), box.y(), box.width(), box.height(), crop.x(), crop.y(), crop.width(), crop.height());

    Form4->ShowForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form4->Widget()));
    EXPECT_TRUE(desktop::WaitFor([] {
        const QRect list = Form4->Widget()->frameGeometry();
        return !Form7->Widget()->frameGeometry().intersects(list) ||
               StackPosition(Form4->Widget()) > StackPosition(Form7->Widget());
    }, 5000)) << desktop::Describe().toStdString();
    Form4->Close();
    Form7->Close();

    // Shown again, it keeps its size.
    const QSize size = Form7->Widget()->size();
    Form7->ShowForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form7->Widget()));
    EXPECT_EQ(Form7->Widget()->size(), size);
    Form7->Close();
}
