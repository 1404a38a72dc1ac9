// Printing a page: printer choice, direct print runs with their progress window, the preview.
#pragma once

#include "report/Page.h"

#include <memory>

class QPrinter;
class QProgressDialog;
class QWidget;

namespace report {

// Sets the printer up for the page: document name, paper, portrait, full page, one copy.
void SetUpPrinter(const Page &page, QPrinter &printer);

// Paints the page as one job on a printer that SetUpPrinter prepared. Throws vcl::Exception
// when the printer refuses the job.
void PrintOn(const Page &page, QPrinter &printer);

// The printer direct prints of the page go to, set up for it: the system's default printer;
// when printers are installed but none is the default, the one the operator picks in the
// printer dialog (nullptr when the operator cancels it). Throws vcl::Exception
// "没有可用的打印机" when no printer is installed.
std::unique_ptr<QPrinter> OpenDirectPrinter(const Page &page, QWidget *parent);

// A run of direct prints, one job per page: every job goes to the printer that
// OpenDirectPrinter gives at the first job, and one application-modal progress window
// ("Printing progress", "Cancel") stays up from the start of the run to its end. Cancel there,
// or in the printer dialog, ends the run: nothing more is printed.
class DirectPrintRun {
public:
    DirectPrintRun(int jobs, QWidget *parent);
    ~DirectPrintRun();
    DirectPrintRun(const DirectPrintRun &) = delete;
    DirectPrintRun &operator=(const DirectPrintRun &) = delete;

    // Services the progress window (a click on Cancel waiting in the queue is taken now) and
    // tells whether the run was cancelled.
    bool Cancelled();
    // Prints the page as the run's next job, unless the run was cancelled.
    void Print(const Page &page);
    int Printed() const { return printed_; }

private:
    QWidget *parent_;
    std::unique_ptr<QProgressDialog> progress_;
    std::unique_ptr<QPrinter> printer_;
    bool cancelled_ = false;
    int printed_ = 0;
};

// Prints the page at once as one job (a run of one), without a printer dialog when a default
// printer is set.
void DirectPrint(const Page &page, QWidget *parent = nullptr);

// Shows the page in the modal print preview ("Print Preview") and returns when it is closed.
// Its print button offers the printer dialog. A failure to print from it is thrown after the
// window has closed.
void ShowPreview(const Page &page, QWidget *parent = nullptr);

} // namespace report
