// The sheet printer's roster import end to end: the open button with a 3,000-student, 72-column
// workbook, from the dialog's answer to the filled grid and the first student's row loaded.
// The workbooks are written at start by tests/fixtures/make_fixtures.py (python3-xlwt,
// python3-openpyxl). Figures: time per import and the process's peak resident size.

#include "MainWindow.h"

#include "vcl/Application.h"
#include "vcl/ScriptedUi.h"
#include "win32/Registry.h"

#include <QApplication>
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



void BM_SheetImport(benchmark::State &state, const char *file)
{
    const QString path = g_dir ? g_dir->filePath(QLatin1String(file)) : QString();
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        state.SkipWithError("benchmark workbooks could not be written (python3-xlwt, python3-openpyxl)");
        return;
    }
    vcl::ScriptedUi ui;
    vcl::Application->CreateForm(Main);
    Main->ShowForm();
    bench::ResetPeakRss();
    for (auto _ : state) {
        ui.files.push_back({path});
        Main->Button1Click(Main->Button1);
        benchmark::DoNotOptimize(RowValues[1]);
    }
    state.counters["students"] = Main->Sg->RowCount() - 1;
    state.counters["errors"] = ui.Texts(QStringLiteral("error")).size();
    state.counters["peak_rss_MB"] = bench::PeakRssMb();
    vcl::Application->DestroyForms();
}
BENCHMARK_CAPTURE(BM_SheetImport, xls, "bench_roster.xls")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SheetImport, xlsx, "bench_roster.xlsx")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    std::unique_ptr<QTemporaryDir> dir;
    return bench::RunWithApplication(argc, argv, [&] {
        dir = std::make_unique<QTemporaryDir>();
        // The settings stay in the temporary folder.
        win32::SetRegistryFolder(dir->filePath(QStringLiteral("registry")));
        if (dir->isValid() && bench::WriteBenchWorkbooks(dir->path()))
            g_dir = dir.get();
    });
}
