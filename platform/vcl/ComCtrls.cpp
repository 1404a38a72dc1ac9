// Page controls over a Qt tab bar: tab sheets, the active page, the tab height.
#include "ComCtrls.h"

#include <QTabBar>

#include <algorithm>

namespace vcl {

// A sheet starts hidden; ShowActive makes it visible only while its page control has it as the
// active page.
TTabSheet::TTabSheet(TComponent *owner) : TWinControl(owner, new QWidget)
{
    visible_ = false;
    widget_->hide();
}

TTabSheet::~TTabSheet()
{
    // Taking the sheet out of its page control keeps pages_ and the tab bar free of this pointer
    // and moves the active index to match.
    if (pageControl_)
        pageControl_->RemovePage(this);
}

void TTabSheet::SetPageControl(TPageControl *pageControl)
{
    if (pageControl_ == pageControl)
        return;
    // The sheet leaves its old control first, so it is never listed by two page controls at once.
    if (pageControl_)
        pageControl_->RemovePage(this);
    pageControl_ = pageControl;
    // The alignment is set before the parent so that InsertControl realigns the sheet at once to
    // fill AlignRect, the area below the tabs.
    SetAlign(alClient);
    SetParent(pageControl);
    if (pageControl_)
        pageControl_->AddPage(this);
}

int TTabSheet::PageIndex() const
{
    if (!pageControl_)
        return -1;
    const auto &pages = pageControl_->pages_;
    const auto it = std::find(pages.begin(), pages.end(), this);
    // -1 when the sheet has no page control or is not among its pages.
    return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

void TTabSheet::SetCaption(const QString &caption)
{
    caption_ = caption;
    if (pageControl_)
        pageControl_->CaptionChanged(this);
}

// ---------------------------------------------------------------------------------------------
TPageControl::TPageControl(TComponent *owner) : TWinControl(owner, new QWidget)
{
    tabs_ = new QTabBar(widget_);
    tabs_->setDrawBase(true);
    tabs_->setExpanding(false);
    // Setting the current tab from code also emits currentChanged; switching_ keeps those echoes
    // out, and the -1 sent when the bar empties is ignored.
    QObject::connect(tabs_, &QTabBar::currentChanged, [this](int index) {
        if (!switching_ && index >= 0)
            SetActivePageIndex(index);
    });
}

TPageControl::~TPageControl()
{
    // The sheets may outlive the control: clearing their back pointers keeps their destructors
    // from calling RemovePage on it.
    for (TTabSheet *page : pages_)
        page->pageControl_ = nullptr;
    pages_.clear();
}

TTabSheet *TPageControl::ActivePage() const
{
    return active_ >= 0 && active_ < PageCount() ? pages_[static_cast<size_t>(active_)] : nullptr;
}

void TPageControl::SetActivePage(TTabSheet *page)
{
    const auto it = std::find(pages_.begin(), pages_.end(), page);
    if (it != pages_.end())
        SetActivePageIndex(static_cast<int>(it - pages_.begin()));
}

void TPageControl::SetActivePageIndex(int index)
{
    // Out-of-range and unchanged indexes return early, so OnChange fires only on a real change.
    if (index < 0 || index >= PageCount() || index == active_)
        return;
    active_ = index;
    ShowActive();
    if (OnChange)
        Invoke([&] { OnChange(this); });
}

void TPageControl::ShowActive()
{
    switching_ = true;
    tabs_->setCurrentIndex(active_);
    switching_ = false;
    for (int i = 0; i < PageCount(); ++i)
        pages_[static_cast<size_t>(i)]->SetVisible(i == active_);
}

void TPageControl::SetTabHeight(int height)
{
    // Negative heights become 0; Resized moves the tab bar and realigns the pages to the new
    // height.
    tabHeight_ = std::max(0, height);
    Resized();
}

QRect TPageControl::AlignRect() const
{
    // With a widget of 300 x 200 and a tab height of 22 this gives (0, 22, 300, 178).
    return QRect(0, tabHeight_, widget_->width(), std::max(0, widget_->height() - tabHeight_));
}

void TPageControl::Resized()
{
    tabs_->setGeometry(0, 0, widget_->width(), tabHeight_);
    TWinControl::Resized();
}

void TPageControl::AddPage(TTabSheet *page)
{
    pages_.push_back(page);
    switching_ = true;
    tabs_->addTab(page->Caption());
    switching_ = false;
    // The first page added becomes active; later ones keep the active page and ShowActive leaves
    // them hidden.
    if (active_ < 0)
        active_ = 0;
    ShowActive();
}

void TPageControl::RemovePage(TTabSheet *page)
{
    const auto it = std::find(pages_.begin(), pages_.end(), page);
    if (it == pages_.end())
        return;
    const int index = static_cast<int>(it - pages_.begin());
    pages_.erase(it);
    switching_ = true;
    tabs_->removeTab(index);
    switching_ = false;
    // With pages 0 to 2 and page 2 active: removing page 2 makes page 1 active, and removing page
    // 0 gives index 1, the same sheet. The last page removed leaves -1. OnChange does not fire.
    if (active_ >= PageCount())
        active_ = PageCount() - 1;
    else if (index < active_)
        --active_;
    ShowActive();
}

void TPageControl::CaptionChanged(TTabSheet *page)
{
    const int index = page->PageIndex();
    if (index >= 0)
        tabs_->setTabText(index, page->Caption());
}

} // namespace vcl
