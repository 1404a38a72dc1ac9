// A report template whose texts and pictures change between print runs.
#pragma once

#include "report/Page.h"

#include <memory>

class QWidget;

namespace report {

class DirectPrintRun;

// A report template: a page whose label texts and pictures a program changes between runs.
// Each print or preview lays the page out anew from its current contents. The two output
// calls are virtual so that a test can record them instead of printing.
class ReportForm {
public:
    explicit ReportForm(Page page = {});
    virtual ~ReportForm();

    Page &page() { return page_; }
    const Page &page() const { return page_; }

    // One job without a printer dialog (see report::DirectPrint); between StartRun and EndRun
    // the next job of that run.
    virtual void DirectPrint(QWidget *parent = nullptr);
    // The modal preview; returns when it is closed (see report::ShowPreview).
    virtual void ShowPreview(QWidget *parent = nullptr);

    // A run of up to `jobs` direct prints with one printer and one progress window (see
    // report::DirectPrintRun). RunCancelled services the progress window and tells whether the
    // operator cancelled the run; false outside a run.
    void StartRun(int jobs, QWidget *parent = nullptr);
    void EndRun();
    bool RunCancelled();

protected:
    Page page_;

private:
    std::unique_ptr<DirectPrintRun> run_;
};

} // namespace report
