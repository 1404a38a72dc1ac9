// The photo station's first roster import after start against a later one, each child a fresh
// process: the program starts as its program block does (every window created, the main window
// shown), the operator opens the import form and starts the ministry import of a 3,000-student
// .xls, then imports it again. Time runs from the start button to the filled roster grid drawn.
// Figures per case: first_ms, later_ms and their ratio, startup_ms (from the child's start to
// the main window drawn) and the machine's load, medians over the children.

#include "Forms.h"

#include "capture/VideoDevices.h"
#include "vcl/Application.h"
#include "vcl/Screen.h"
#include "vcl/ScriptedUi.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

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
    vcl::Application->Title = QStringLiteral("Fotavel");
    QTemporaryDir programFolder;
    vcl::SetProgramFolder(programFolder.path());
    vcl::SetScreenOverride(1366, 768, 96);
    QStringList noDevices;
    capture::SetVideoInputDevicesOverride(&noDevices);
    vcl::ScriptedUi ui;
    CreateAllForms();
    vcl::Application->MainForm->ShowForm();
    bench::WaitUntilShown(vcl::Application->MainForm->Widget());
    bench::PrintFigure("startup_ms", bench::MonotonicMs() - spawned);

    for (int i = 0; i <= later; ++i) {
        // The operator opens the import form, then starts the import.
        Form1->RzBitBtn6Click(Form1);
        bench::WaitUntilShown(excelopen->Widget());
        ui.files.push_back({path});
        const bench::Usage before = bench::Usage::Now();
        QElapsedTimer clock;
        clock.start();
        excelopen->Button1->Click();
        if (!TMyThread::WaitForAll(60000))
            return 3;
        bench::Settle();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (Form1->StringGrid1->RowCount() != 3001)
            return 4;
        bench::PrintImport(i == 0, ms, before);
    }
    vcl::Application->DestroyForms();
    capture::SetVideoInputDevicesOverride(nullptr);
    return 0;
}

void BM_FirstImport(benchmark::State &state)
{
    bench::FreshRosterImportCase(state);
}
BENCHMARK(BM_FirstImport)->Name("BM_FirstImport/xls")->Unit(benchmark::kMillisecond)->UseManualTime()
    ->Iterations(9);

} // namespace

int main(int argc, char **argv)
{
    return bench::FreshImportMain(argc, argv, RunChild);
}
