// The photo station's roster import end to end: from the ministry tab's start button to the last
// row in the roster grid (worker thread, automation facade, hand-over block, grid), for a
// 3,000-student roster written at start by tests/fixtures/make_fixtures.py. Figures: time per
// import and the process's peak resident size during the case.

#include "Forms.h"

#include "capture/VideoDevices.h"
#include "vcl/Application.h"
#include "vcl/Screen.h"
#include "vcl/ScriptedUi.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

QTemporaryDir *g_dir = nullptr;


void BM_RosterImport(benchmark::State &state, const char *file)
{
    const QString path = g_dir ? g_dir->filePath(QLatin1String(file)) : QString();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        state.SkipWithError("benchmark workbooks could not be written (python3-xlwt, python3-openpyxl)");
        return;
    }
    QTemporaryDir programFolder;
    vcl::SetProgramFolder(programFolder.path());
    vcl::SetScreenOverride(1366, 768, 96);
    QStringList noDevices;
    capture::SetVideoInputDevicesOverride(&noDevices);
    vcl::ScriptedUi ui;
    CreateAllForms();
    Form1->ShowForm();
    excelopen->ShowForm();
    // The windows paint once, as they do when the program has started.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    bench::ResetPeakRss(); // this case's peak only
    int rows = 0;
    for (auto _ : state) {
        ui.files.push_back({path});
        excelopen->Button1->Click();
        if (!TMyThread::WaitForAll(60000)) {
            state.SkipWithError("the import did not end");
            break;
        }
        rows = Form1->StringGrid1->RowCount();
        state.PauseTiming();
        excelopen->ShowForm();
        state.ResumeTiming();
    }
    state.counters["grid_rows"] = rows;
    state.counters["peak_rss_MB"] = bench::PeakRssMb();
    vcl::Application->DestroyForms();
    capture::SetVideoInputDevicesOverride(nullptr);
    vcl::SetScreenOverride(-1, -1, -1);
    vcl::SetProgramFolder(QString());
}
// The first import of the process on its own (cold caches), then the average of eight.
BENCHMARK_CAPTURE(BM_RosterImport, xls_first, "bench_roster.xls")
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_RosterImport, xls, "bench_roster.xls")
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);
BENCHMARK_CAPTURE(BM_RosterImport, xlsx, "bench_roster.xlsx")
    ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

} // namespace

int main(int argc, char **argv)
{
    std::unique_ptr<QTemporaryDir> dir;
    return bench::RunWithApplication(argc, argv, [&] {
        dir = std::make_unique<QTemporaryDir>();
        if (dir->isValid() && bench::WriteBenchWorkbooks(dir->path()))
            g_dir = dir.get();
    });
}
