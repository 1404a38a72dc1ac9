// The system's printers and the printer dialogs, behind one replaceable interface.
#pragma once

#include <QString>
#include <QStringList>

class QPrinter;
class QWidget;

namespace vcl {

// The system's printers and the printer dialogs. Each call goes to CUPS and Qt's dialogs; a test
// derives and replaces what it needs (no printer at all, printers without a default, ...).
class PrinterDialogs {
public:
    virtual ~PrinterDialogs() = default;
    // Names of the installed printers.
    virtual QStringList PrinterNames();
    // The printer set as the system's default, "" when none is.
    virtual QString DefaultPrinterName();
    // Printer set-up (paper, orientation, margins) for the printer; true when confirmed.
    virtual bool PrinterSetup(QPrinter &printer, QWidget *parent);
    // Print dialog for the printer; true when the operator confirmed the print.
    virtual bool Print(QPrinter &printer, QWidget *parent);
    // The print dialog that asks which installed printer to print on (no file output); true
    // when the operator confirmed a printer, which the dialog has set on the printer.
    virtual bool ChoosePrinter(QPrinter &printer, QWidget *parent);

    // True when at least one printer is installed.
    bool PrinterInstalled() { return !PrinterNames().isEmpty(); }
};

PrinterDialogs &Printers();
// Replaces the printers and dialogs (tests); nullptr restores the system's. The caller keeps
// ownership.
void SetPrinterDialogs(PrinterDialogs *dialogs);

} // namespace vcl
