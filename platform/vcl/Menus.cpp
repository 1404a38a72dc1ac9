// Menu items and the context menu, built into a Qt menu at each popup.
#include "Menus.h"

#include <QAction>
#include <QMenu>

namespace vcl {

TMenuItem::TMenuItem(TComponent *owner) : TComponent(owner) {}

void TMenuItem::Click()
{
    if (enabled_ && OnClick)
        Invoke([&] { OnClick(this); });
}

// ---------------------------------------------------------------------------------------------
TPopupMenu::TPopupMenu(TComponent *owner) : TComponent(owner) {}

TPopupMenu::~TPopupMenu()
{
    // The Qt menu goes first: its actions refer to the items.
    menu_.reset();
    items_.clear();
}

TMenuItem *TPopupMenu::AddItem(const char *name, const QString &caption)
{
    auto *item = new TMenuItem(this);
    item->Name = QString::fromLatin1(name);
    item->SetCaption(caption);
    items_.push_back(item);
    return item;
}

void TPopupMenu::Popup(int x, int y)
{
    if (OnPopup)
        Invoke([&] { OnPopup(this); });
    if (!menu_)
        menu_ = std::make_unique<QMenu>();
    menu_->clear();
    for (TMenuItem *item : items_) {
        QAction *a = menu_->addAction(item->Caption());
        a->setEnabled(item->Enabled());
        QObject::connect(a, &QAction::triggered, menu_.get(), [item] { item->Click(); });
    }
    menu_->popup(QPoint(x, y));
}

} // namespace vcl
