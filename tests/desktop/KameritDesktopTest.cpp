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
