// The sheet printer's roster import end to end: the open button with a 3,000-student, 72-column
// workbook, from the dialog's answer to the filled grid and the first student's row loaded.
// The workbooks are written at start by tests/fixtures/make_fixtures.py (python3-xlwt,
// python3-openpyxl). Figures: time per import and the process's peak resident size.

#include "MainWindow.h"

#include "vcl/Application.h"
#include "vcl/ScriptedUi.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

QTemporaryDir *g_dir = nullptr;

double PeakRssMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0;
}

void ResetPeakRss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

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
    ResetPeakRss();
    for (auto _ : state) {
        ui.files.push_back({path});
        Main->Button1Click(Main->Button1);
        benchmark::DoNotOptimize(RowValues[1]);
    }
    state.counters["students"] = Main->Sg->RowCount() - 1;
    state.counters["errors"] = ui.Texts(QStringLiteral("error")).size();
    state.counters["peak_rss_MB"] = PeakRssMb();
    vcl::Application->DestroyForms();
}
BENCHMARK_CAPTURE(BM_SheetImport, xls, "bench_roster.xls")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SheetImport, xlsx, "bench_roster.xlsx")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto dir = std::make_unique<QTemporaryDir>();
    // The settings stay in the temporary folder.
    qputenv("KS_REGISTRY_DIR", dir->filePath(QStringLiteral("registry")).toUtf8());
    const QString script = QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(
        QStringLiteral("../tests/fixtures/make_fixtures.py"));
    const std::string command = "/usr/bin/python3 '" + QDir::cleanPath(script).toStdString()
        + "' --bench '" + dir->path().toStdString() + "'";
    if (dir->isValid() && std::system(command.c_str()) == 0)
        g_dir = dir.get();
    else
        std::fprintf(stderr, "could not write the benchmark workbooks: %s\n", command.c_str());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
