#pragma once

#include "report/Page.h"

class QWidget;

namespace report {

// A report template: a page whose label texts and pictures a program changes between runs.
// Each print or preview lays the page out anew from its current contents. The two output
// calls are virtual so that a test can record them instead of printing.
class ReportForm {
public:
    explicit ReportForm(Page page = {});
    virtual ~ReportForm();

    Page &page() { return page_; }
    const Page &page() const { return page_; }

    // One job on the default printer, no printer dialog (see report::DirectPrint).
    virtual void DirectPrint(QWidget *parent = nullptr);
    // The modal preview; returns when it is closed (see report::ShowPreview).
    virtual void ShowPreview(QWidget *parent = nullptr);

protected:
    Page page_;
};

} // namespace report
