// Page controls: pages under a row of tabs, one page shown at a time.
#pragma once

#include "Controls.h"

#include <vector>

class QTabBar;

namespace vcl {

class TPageControl;

// One page of a page control; its controls show only while it is the active page.
class TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TComponent *owner);
    ~TTabSheet() override;

    // Puts the sheet into a page control as its last page.
    void SetPageControl(TPageControl *pageControl);
    TPageControl *PageControl() const { return pageControl_; }
    int PageIndex() const;
    void SetCaption(const QString &caption) override;

private:
    friend class TPageControl;
    TPageControl *pageControl_ = nullptr;
};

// Pages under a row of tabs; the operator's click on a tab or the program's SetActivePage
// shows that page and fires OnChange.
class TPageControl : public TWinControl {
public:
    explicit TPageControl(TComponent *owner);
    ~TPageControl() override;

    int PageCount() const { return static_cast<int>(pages_.size()); }
    TTabSheet *Pages(int index) const { return pages_.at(static_cast<size_t>(index)); }
    TTabSheet *ActivePage() const;
    int ActivePageIndex() const { return active_; }
    void SetActivePage(TTabSheet *page);
    void SetActivePageIndex(int index);
    int TabHeight() const { return tabHeight_; }
    void SetTabHeight(int height);

    // The area below the tabs.
    QRect AlignRect() const override;
    TNotifyEvent OnChange;

protected:
    void Resized() override;

private:
    friend class TTabSheet;
    void AddPage(TTabSheet *page);
    void RemovePage(TTabSheet *page);
    void CaptionChanged(TTabSheet *page);
    void ShowActive();

    QTabBar *tabs_;
    std::vector<TTabSheet *> pages_;
    int active_ = -1;
    int tabHeight_ = 22;
    bool switching_ = false;
};

} // namespace vcl
