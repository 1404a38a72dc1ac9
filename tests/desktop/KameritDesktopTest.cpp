// The photo station's windows on a real desktop (Xvfb with openbox): layout at first show,
// whole captions, the boxes of a save without a photo folder answered from the keyboard, and a
// fully automatic batch longer than the roster with every box answered by Return, and a camera
// day on the simulated webcam.
#include "DesktopSupport.h"

#include "Forms.h"
#include "../photo-station/KameritCaptionChecks.h"

#include "capture/SimulatedCamera.h"
#include "graphics/Jpeg.h"
#include "vcl/Application.h"
#include "vcl/ComCtrls.h"

#include <QApplication>
#include <QDir>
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
        // The webcam of the program's simulated camera: MJPEG 1280 x 720 at 30 frames a second.
        camera.AddCamera(QStringLiteral("/dev/video0"), QStringLiteral("模拟摄像头"),
                         {capture::SimulatedCamera::kMjpeg, QSize(1280, 720), 30});
        camera.SetClockFrames(true);
        camera.SetLoopFrames(60);
        camera.Logging = false;
        capture::SetDeviceCalls(&camera.Calls());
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
        capture::SetDeviceCalls(nullptr);
    }

    capture::SimulatedCamera camera;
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

// Roster of 3, 5 pictures of different colours, "全自动": the operator ticks the box, starts,
// crops once and answers every box with Return. The 3 students get their own pictures, no photo
// is replaced (no overwrite question comes up) and the operator is told that 2 pictures were
// not used.
TEST_F(KameritDesktop, BatchLongerThanTheRosterAnsweredWithReturn)
{
    const QString photos = dir.filePath(QStringLiteral("photos"));
    const QString pictures = dir.filePath(QStringLiteral("pictures"));
    ASSERT_TRUE(QDir().mkpath(photos));
    ASSERT_TRUE(QDir().mkpath(pictures));
    Form1->Edit2->SetText(photos);
    const QColor colours[5] = {QColor(200, 0, 0), QColor(0, 180, 0), QColor(0, 0, 200), QColor(200, 200, 0),
                               QColor(0, 200, 200)};
    TStringGrid *list = Form7->StringGrid1;
    list->SetRowCount(6);
    for (int i = 0; i < 5; ++i) {
        graphics::Bitmap picture(600, 750);
        picture.Fill(uint8_t(colours[i].blue()), uint8_t(colours[i].green()), uint8_t(colours[i].red()));
        const QString name = QStringLiteral("p%1.jpg").arg(i + 1);
        QFile file(pictures + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(graphics::EncodeJpeg(picture, 90));
        file.close();
        list->SetRow(i + 1, {QString::number(i + 1), name, pictures + QLatin1Char('/')});
    }
    list->SetCurrentRow(1);
    const QString ids[3] = {QStringLiteral("110101200001010011"), QStringLiteral("110101200001010022"),
                            QStringLiteral("110101200001010033")};
    TStringGrid *roster = Form1->StringGrid1;
    roster->SetRowCount(4);
    for (int r = 1; r <= 3; ++r)
        roster->SetRow(r, {QString::number(r), QStringLiteral("学生%1").arg(r), QStringLiteral("男"), ids[r - 1],
                           QStringLiteral("一班"), QStringLiteral("否"), QStringLiteral("12345")});
    roster->SetCurrentRow(1);

    auto box = [](const QString &text) {
        return [text](QWidget *w) {
            auto *b = qobject_cast<QMessageBox *>(w);
            return b && b->text().contains(text);
        };
    };
    desktop::ModalAnswerer answerer({
        {QStringLiteral("the roster-end message"), box(QStringLiteral("导入的学生信息已全部处理.")), QStringLiteral("Return")},
        {QStringLiteral("the unused-pictures message"), box(QStringLiteral("还有2张图片没有使用.")), QStringLiteral("Return")},
    });

    Form7->ShowForm();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form7->Widget()));
    QTest::mouseClick(Form7->CheckBox3->Widget(), Qt::LeftButton);
    ASSERT_TRUE(Form7->CheckBox3->Checked());
    QTest::mouseClick(Form7->Button3->Widget(), Qt::LeftButton);
    ASSERT_EQ(Form1->BatchMode, -1);
    QTest::mouseClick(Form1->RzBitBtn4->Widget(), Qt::LeftButton);
    EXPECT_TRUE(desktop::WaitFor([&] { return answerer.Done() && Form1->BatchMode == 0 && !Form7->BatchCropPending(); },
                                 30000))
        << answerer.Answered() << " answered";
    EXPECT_TRUE(answerer.failures.isEmpty()) << answerer.failures.join(QLatin1Char('\n')).toStdString();

    EXPECT_EQ(QDir(photos).entryList(QDir::Files), QStringList({ids[0] + ".JPG", ids[1] + ".JPG", ids[2] + ".JPG"}));
    for (int r = 0; r < 3; ++r) {
        const graphics::Bitmap photo = graphics::LoadJpegFile(photos + QLatin1Char('/') + ids[r] + ".JPG");
        const uint8_t *p = photo.ScanLine(photo.Height() / 2) + 3 * (photo.Width() / 2);
        const QColor centre(p[2], p[1], p[0]);
        EXPECT_LT(std::abs(centre.red() - colours[r].red()) + std::abs(centre.green() - colours[r].green()) +
                      std::abs(centre.blue() - colours[r].blue()),
                  24)
            << "student " << r + 1 << " got " << centre.name().toStdString();
    }
    Form7->Close();
}

// A camera day: "链接摄像头", the live picture moves, "设置摄像头" to 1920 x 1080 while it runs,
// "拍照( &T )" at once after connecting again, then the crop and the save of three students.
TEST_F(KameritDesktop, CameraDayConnectSettingsCaptureCropAndSaveThreeStudents)
{
    const QString folder = dir.filePath(QStringLiteral("photos"));
    ASSERT_TRUE(QDir().mkpath(folder));
    Form1->Edit2->SetText(folder);
    TStringGrid *grid = Form1->StringGrid1;
    grid->SetRowCount(4);
    grid->SetRow(1, {"1", "张三", "男", "110101200001011234", "一班", ""});
    grid->SetRow(2, {"2", "李四", "女", "110101200002021234", "一班", ""});
    grid->SetRow(3, {"3", "王五", "男", "110101200003031234", "二班", ""});
    grid->SetCurrentRow(1);
    auto click = [](TControl *button) { QTest::mouseClick(button->Widget(), Qt::LeftButton); };

    click(Form1->Button2);
    ASSERT_EQ(Form1->GraphRunning, -1);
    QWidget *video = Form1->VideoWindow1->Widget();
    ASSERT_TRUE(desktop::WaitFor([&] { return Form1->FilterGraph1->Device()->HasFrame(); }, 5000));
    const QImage before = video->grab().toImage();
    EXPECT_TRUE(desktop::WaitFor([&] { return video->grab().toImage() != before; }, 5000)) << "the picture stands still";

    desktop::ModalAnswerer settings({
        {QStringLiteral("the format dialog"), [](QWidget *w) { return w->objectName() == QStringLiteral("FormatDialog"); },
         QStringLiteral("End Return")},
        {QStringLiteral("the source dialog"), [](QWidget *w) { return w->objectName() == QStringLiteral("SourceDialog"); },
         QStringLiteral("Return")},
    });
    click(Form1->RzBitBtn5);
    EXPECT_TRUE(desktop::WaitFor([&] { return settings.Done(); }, 20000)) << settings.Answered() << " answered";
    EXPECT_TRUE(settings.failures.isEmpty()) << settings.failures.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(camera.CurrentSize(0), QSize(1920, 1080));
    EXPECT_TRUE(Form1->FilterGraph1->Playing());

    // Connected again and "拍照" at once: it waits for the camera's first frame.
    int frames = 0;
    for (int row = 1; row <= 3; ++row) {
        if (row == 1) {
            click(Form1->Button2);
            ASSERT_EQ(Form1->GraphRunning, -1);
        }
        click(Form1->RzBitBtn1);
        ASSERT_EQ(WorkBitmap->Width(), 1920) << row;
        ASSERT_EQ(WorkBitmap->Height(), 1080) << row;
        ASSERT_TRUE(Form1->RzBitBtn4->Enabled()) << row;
        click(Form1->RzBitBtn4);
        ASSERT_TRUE(desktop::WaitFor([] { return Form2->IsShowing(); }, 5000)) << row;
        QTest::mouseClick(Form2->Button1->Widget(), Qt::LeftButton);
        ASSERT_TRUE(desktop::WaitFor([] { return !Form2->IsShowing(); }, 5000)) << row;
        EXPECT_EQ(grid->Cell(5, row), QStringLiteral("是")) << row;
        ++frames;
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(frames, 3);
    EXPECT_TRUE(Form1->VideoWindow1->Notice().isEmpty());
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
