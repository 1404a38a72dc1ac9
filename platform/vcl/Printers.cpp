// The system's printers and the printer dialogs, behind one replaceable interface.
#include "vcl/Printers.h"

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace vcl {

namespace {

// The fallback that Printers() returns when no replacement is set. Its calls go through the base
// class's own methods, which ask QPrinterInfo and open Qt's dialogs.
PrinterDialogs g_system;
// Set only by SetPrinterDialogs and never deleted here. An object given there must outlive its
// use, or be replaced first (nullptr restores g_system).
PrinterDialogs *g_dialogs = nullptr;

} // namespace

QStringList PrinterDialogs::PrinterNames() { return QPrinterInfo::availablePrinterNames(); }

QString PrinterDialogs::DefaultPrinterName() { return QPrinterInfo::defaultPrinterName(); }

bool PrinterDialogs::PrinterSetup(QPrinter &printer, QWidget *parent)
{
    QPageSetupDialog dlg(&printer, parent);
    return dlg.exec() == QDialog::Accepted;
}

bool PrinterDialogs::Print(QPrinter &printer, QWidget *parent)
{
    QPrintDialog dlg(&printer, parent);
    return dlg.exec() == QDialog::Accepted;
}

bool PrinterDialogs::ChoosePrinter(QPrinter &printer, QWidget *parent)
{
    QPrintDialog dlg(&printer, parent);
    dlg.setOptions(QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintShowPageSize);
    // Blocks input to every window of the program, not only to the parent.
    dlg.setWindowModality(Qt::ApplicationModal);
    // Accepting is not enough: the printer must also be left on its native format. If the dialog
    // switched it to PDF output, the call gives false.
    return dlg.exec() == QDialog::Accepted && printer.outputFormat() == QPrinter::NativeFormat;
}

PrinterDialogs &Printers() { return g_dialogs ? *g_dialogs : g_system; }

void SetPrinterDialogs(PrinterDialogs *dialogs) { g_dialogs = dialogs; }

} // namespace vcl
