// Qt's own Chinese texts, loaded at start.
#include "vcl/Application.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <gtest/gtest.h>

// Qt's own buttons and dialogs speak Chinese once the translations are installed.
TEST(QtTranslations, QtButtonsAndDialogsSpeakChinese)
{
    // The translations must install before any widget is made, or these texts come out in English.
    ASSERT_TRUE(vcl::InstallQtTranslations());
    QMessageBox box(QMessageBox::NoIcon, QString(), QString(),
                    QMessageBox::Ok | QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    // Yes and No keep their keyboard accelerators in brackets.
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
    EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral("否(&N)"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));

    QFileDialog dialog;
    // Qt's own dialog is forced so that its labels exist as QLabel children to search.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    QStringList labels;
    for (const QLabel *l : dialog.findChildren<QLabel *>())
        labels << l->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("文件类型："))) << labels.join(QLatin1Char('|')).toStdString();
}
