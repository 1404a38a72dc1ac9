#pragma once

class QPrinter;
class QWidget;

namespace vcl {

// The printer dialogs and the check for installed printers, so that tests can replace them.
class PrinterDialogs {
public:
    virtual ~PrinterDialogs() = default;
    // True when at least one printer is installed.
    virtual bool PrinterInstalled() = 0;
    // Printer set-up (paper, orientation, margins) for the printer; true when confirmed.
    virtual bool PrinterSetup(QPrinter &printer, QWidget *parent) = 0;
    // Print dialog for the printer; true when the operator confirmed the print.
    virtual bool Print(QPrinter &printer, QWidget *parent) = 0;
};

PrinterDialogs &Printers();
// Replaces the dialogs (tests); nullptr restores Qt's. The caller keeps ownership.
void SetPrinterDialogs(PrinterDialogs *dialogs);

} // namespace vcl
