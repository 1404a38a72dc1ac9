// The context menu: its items shown at a popup, the chosen one run.
#include "vcl/Menus.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

using namespace vcl;

TEST(MenusTest, PopupShowsTheItemsAndRunsTheChosenOne)
{
    TPopupMenu menu(nullptr);
    TMenuItem *add = menu.AddItem("N1", QStringLiteral("添加一行"));
    TMenuItem *del = menu.AddItem("N2", QStringLiteral("删除一行"));
    QStringList ran;
    int popups = 0;
    add->OnClick = [&](TObject *s) { ran << static_cast<TMenuItem *>(s)->Name; };
    del->OnClick = [&](TObject *) { ran << QStringLiteral("N2"); };
    menu.OnPopup = [&](TObject *) { ++popups; };
    del->SetEnabled(false);
    del->Click();
    EXPECT_TRUE(ran.isEmpty());

    menu.Popup(10, 20);
    EXPECT_EQ(popups, 1);
    ASSERT_NE(menu.Menu(), nullptr);
    const QList<QAction *> actions = menu.Menu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("添加一行"));
    EXPECT_FALSE(actions[1]->isEnabled());
    actions[0]->trigger();
    EXPECT_EQ(ran, QStringList({"N1"}));
    // A second popup rebuilds the items rather than adding them again.
    menu.Popup(0, 0);
    EXPECT_EQ(menu.Menu()->actions().size(), 2);
    menu.Menu()->actions()[0]->trigger();
    EXPECT_EQ(ran.size(), 2);
}
