// The sheet printer's first roster import after start against a later one, each child a fresh
// process: the program starts as its program block does (main window and record sheet), then the
// operator imports a 3,000-student .xls with the open button, and again. Time runs from the
// button to the filled grid drawn with the first student's row loaded. Figures per case:
// first_ms, later_ms and their ratio, startup_ms (from the child's start to the main window
// drawn) and the machine's load, medians over the children.

#include "MainWindow.h"
#include "RecordSheet.h"
#include "UserSettings.h"

#include "vcl/Application.h"
#include "vcl/ScriptedUi.h"
#include "win32/Registry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>

#include "BenchSupport.h"
#include "FreshProcess.h"

#include <benchmark/benchmark.h>

namespace {

// The child: starts as the program does, then imports the workbook 1 + later times.
int RunChild(int argc, char **argv)
{
    bench::ChildArguments args;
    if (!bench::ReadChildArguments(argc, argv, args))
        return 2;
    const double spawned = args.spawned;
    const QString &path = args.workbook;
    const int later = args.later;
    QApplication app(argc, argv);
    vcl::InstallQtTranslations();
    vcl::Application->Title = QStringLiteral("Velmora");
    win32::SetRegistryFolder(SettingsFolder()); // as the program block does
    vcl::ScriptedUi ui;
    vcl::Application->CreateForm(Main);
    QR = new TQR();
    vcl::Application->MainForm->ShowForm();
    bench::WaitUntilShown(vcl::Application->MainForm->Widget());
    bench::PrintFigure("startup_ms", bench::MonotonicMs() - spawned);

    for (int i = 0; i <= later; ++i) {
        ui.files.push_back({path});
        const bench::Usage before = bench::Usage::Now();
        QElapsedTimer clock;
        clock.start();
        Main->Button1->Click();
        bench::Settle();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (Main->Sg->RowCount() != 3001 || !ui.Texts(QStringLiteral("error")).isEmpty())
            return 4;
        bench::PrintImport(i == 0, ms, before);
    }
    vcl::Application->DestroyForms();
    delete QR;
    QR = nullptr;
    return 0;
}

void BM_SheetFirstImport(benchmark::State &state)
{
    bench::FreshRosterImportCase(state);
}
BENCHMARK(BM_SheetFirstImport)->Name("BM_SheetFirstImport/xls")->Unit(benchmark::kMillisecond)
    ->UseManualTime()->Iterations(9);

} // namespace

int main(int argc, char **argv)
{
    // The settings stay in the temporary folder, for the children too.
    return bench::FreshImportMain(argc, argv, RunChild, [](const QString &folder) {
        qputenv("KS_REGISTRY_DIR", QDir(folder).filePath(QStringLiteral("registry")).toUtf8());
    });
}
