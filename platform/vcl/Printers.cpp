#include "vcl/Printers.h"

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace vcl {

namespace {

class QtPrinterDialogs : public PrinterDialogs {
public:
    bool PrinterInstalled() override { return !QPrinterInfo::availablePrinters().isEmpty(); }

    bool PrinterSetup(QPrinter &printer, QWidget *parent) override
    {
        QPageSetupDialog dlg(&printer, parent);
        return dlg.exec() == QDialog::Accepted;
    }

    bool Print(QPrinter &printer, QWidget *parent) override
    {
        QPrintDialog dlg(&printer, parent);
        return dlg.exec() == QDialog::Accepted;
    }
};

QtPrinterDialogs g_qtDialogs;
PrinterDialogs *g_dialogs = nullptr;

} // namespace

PrinterDialogs &Printers() { return g_dialogs ? *g_dialogs : g_qtDialogs; }

void SetPrinterDialogs(PrinterDialogs *dialogs) { g_dialogs = dialogs; }

} // namespace vcl
