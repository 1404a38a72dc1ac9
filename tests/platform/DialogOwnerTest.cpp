// Which window a box or dialog belongs above, and Qt's own question box as the programs open it.
#include "vcl/Application.h"
#include "vcl/Ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace vcl;

namespace {

class DialogOwnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Application->CreateForm(main);
        Application->CreateForm(onTop);
        Application->CreateForm(other);
        onTop->SetFormStyle(fsStayOnTop);
    }
    void TearDown() override { Application->DestroyForms(); }

    TForm *main = nullptr;
    TForm *onTop = nullptr;
    TForm *other = nullptr;
};

} // namespace

// A box belongs above a window that stays on top while one shows, even when another window was
// shown after it: under that window it could not be answered.
TEST_F(DialogOwnerTest, WindowThatStaysOnTopOwnsTheBoxes)
{
    EXPECT_EQ(DialogOwner(), nullptr);
    main->ShowForm();
    EXPECT_EQ(DialogOwner(), main->Widget());
    onTop->ShowForm();
    other->ShowForm();
    EXPECT_EQ(DialogOwner(), onTop->Widget());
    onTop->Close();
    EXPECT_EQ(DialogOwner(), other->Widget());
    other->Close();
    EXPECT_EQ(DialogOwner(), main->Widget());
}

// Qt's own question box: above the window that stays on top, its buttons in Chinese, and the
// answer is the button the operator clicks.
TEST_F(DialogOwnerTest, QuestionBoxOpensAboveTheTopWindowWithChineseButtons)
{
    main->ShowForm();
    onTop->ShowForm();
    UserInterface *scripted = CurrentUi();
    SetUi(nullptr);
    QWidget *owner = nullptr;
    QStringList labels;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        owner = box->parentWidget();
        QAbstractButton *noToAll = nullptr;
        for (QAbstractButton *b : box->buttons()) {
            labels << b->text();
            if (b->text() == QStringLiteral("全部否(&O)"))
                noToAll = b;
        }
        if (noToAll)
            QTest::mouseClick(noToAll, Qt::LeftButton);
        else
            box->reject();
    });
    const int answer = Ui().MessageDlg(QStringLiteral("a.jpg文件已经存在!!!是否覆盖?"), {mrYes, mrNo, mrNoToAll, mrYesToAll});
    SetUi(scripted);
    EXPECT_EQ(owner, onTop->Widget());
    labels.sort();
    EXPECT_EQ(labels, (QStringList{QStringLiteral("全部否(&O)"), QStringLiteral("全部是(&A)"), QStringLiteral("否(&N)"),
                                   QStringLiteral("是(&Y)")}));
    EXPECT_EQ(answer, mrNoToAll);
}
