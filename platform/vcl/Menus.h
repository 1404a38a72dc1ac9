// Menu items and the context menu, built into a Qt menu at each popup.
#pragma once

#include "Controls.h"

#include <QString>

#include <memory>
#include <vector>

class QMenu;

namespace vcl {

// One command of a menu.
class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent *owner);
    QString Caption() const { return caption_; }
    void SetCaption(const QString &caption) { caption_ = caption; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    TNotifyEvent OnClick;
    // Runs OnClick as the operator's choice does (nothing when the item is disabled).
    void Click();

private:
    QString caption_;
    bool enabled_ = true;
};

// A context menu shown at a screen position; its items are built into a Qt menu each time it
// pops up.
class TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent *owner);
    ~TPopupMenu() override;

    // Creates an item owned by the menu and appends it.
    TMenuItem *AddItem(const char *name, const QString &caption);
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem *Items(int index) const { return items_.at(static_cast<size_t>(index)); }

    // Shows the menu at a point of the screen without waiting for a choice; OnPopup runs first.
    void Popup(int x, int y);
    TNotifyEvent OnPopup;
    // The Qt menu of the last popup (nullptr before the first).
    QMenu *Menu() const { return menu_.get(); }

private:
    std::vector<TMenuItem *> items_;
    std::unique_ptr<QMenu> menu_;
};

} // namespace vcl
