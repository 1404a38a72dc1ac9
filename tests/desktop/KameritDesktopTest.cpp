// The photo station's windows on a real desktop (Xvfb with openbox): layout at first show,
// whole captions, the boxes of a save without a photo folder answered from the keyboard, and a
// camera day on the simulated webcam.
#include "DesktopSupport.h"

#include "Forms.h"
#include "../photo-station/KameritCaptionChecks.h"

#include "capture/SimulatedCamera.h"
#include "vcl/Application.h"
#include "vcl/ComCtrls.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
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
