// A report template whose texts and pictures change between print runs.
#include "report/ReportForm.h"

#include "report/Print.h"

namespace report {

ReportForm::ReportForm(Page page) : page_(std::move(page)) {}

ReportForm::~ReportForm() = default;

void ReportForm::DirectPrint(QWidget *parent)
{
    // Within a run the page becomes that run's next job; otherwise it is a run of its own.
    if (run_)
        run_->Print(page_);
    else
        report::DirectPrint(page_, parent);
}

void ReportForm::ShowPreview(QWidget *parent) { report::ShowPreview(page_, parent); }

void ReportForm::StartRun(int jobs, QWidget *parent)
{
    // The old run, with its progress window, goes before the new one is made.
    run_.reset();
    run_ = std::make_unique<DirectPrintRun>(jobs, parent);
}

void ReportForm::EndRun() { run_.reset(); }

// Outside a run this is false and processes no events.
bool ReportForm::RunCancelled() { return run_ && run_->Cancelled(); }

} // namespace report
