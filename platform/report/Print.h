#pragma once

#include "report/Page.h"

#include <QPrinterInfo>

class QPrinter;
class QWidget;

namespace report {

// The printer a direct print goes to: the system's default printer, else the first one
// installed; a null QPrinterInfo when there is none.
QPrinterInfo TargetPrinter();
bool PrinterAvailable();

// Sets the printer up for the page: document name, paper, portrait, full page, one copy.
void SetUpPrinter(const Page &page, QPrinter &printer);

// Paints the page as one job on a printer that SetUpPrinter prepared. Throws vcl::Exception
// when the printer refuses the job.
void PrintOn(const Page &page, QPrinter &printer);

// Prints the page at once as one job on TargetPrinter(), without a printer dialog, while an
// application-modal progress window ("Printing progress", "Cancel") is shown. Cancel drops
// this job only. Throws vcl::Exception "没有可用的打印机" when no printer is installed.
void DirectPrint(const Page &page, QWidget *parent = nullptr);

// Shows the page in the modal print preview ("Print Preview") and returns when it is closed.
// Its print button offers the printer dialog. A failure to print from it is thrown after the
// window has closed.
void ShowPreview(const Page &page, QWidget *parent = nullptr);

} // namespace report
