#include "report/ReportForm.h"

#include "report/Print.h"

namespace report {

ReportForm::ReportForm(Page page) : page_(std::move(page)) {}

ReportForm::~ReportForm() = default;

void ReportForm::DirectPrint(QWidget *parent) { report::DirectPrint(page_, parent); }

void ReportForm::ShowPreview(QWidget *parent) { report::ShowPreview(page_, parent); }

} // namespace report
