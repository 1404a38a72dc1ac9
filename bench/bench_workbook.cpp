// Reading a 3,000-student, 72-column roster workbook: the model readers and the two facades as the
// imports use them. The workbooks are written at start by tests/fixtures/make_fixtures.py
// (python3-xlwt, python3-openpyxl). Figures: time per read and the process's peak resident size.

#include "spreadsheet/Automation.h"
#include "spreadsheet/Reader.h"
#include "spreadsheet/Workbook.h"
#include "spreadsheet/XlsxReader.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

QTemporaryDir *g_dir = nullptr;

QString BenchFile(const char *name)
{
    return g_dir ? g_dir->filePath(QLatin1String(name)) : QString();
}

// Peak resident size in MB since the last reset.


bool Prepared(benchmark::State &state, const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        state.SkipWithError("benchmark workbooks could not be written (python3-xlwt, python3-openpyxl)");
        return false;
    }
    bench::ResetPeakRss();
    return true;
}

void ReportPeak(benchmark::State &state)
{
    state.counters["peak_rss_MB"] = bench::PeakRssMb();
}

void BM_ReadModel(benchmark::State &state, const char *file)
{
    const QString path = BenchFile(file);
    if (!Prepared(state, path))
        return;
    std::size_t cells = 0;
    for (auto _ : state) {
        const spreadsheet::Workbook book = spreadsheet::ReadWorkbookFile(path);
        cells = book.SheetAt(1).CellCount();
        benchmark::DoNotOptimize(cells);
    }
    state.counters["cells"] = static_cast<double>(cells);
    ReportPeak(state);
}
BENCHMARK_CAPTURE(BM_ReadModel, xls, "bench_roster.xls")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadModel, xlsx, "bench_roster.xlsx")->Unit(benchmark::kMillisecond);

// The photo station's calls: open, find the sheet, count rows on A and B, read five columns.
void BM_AutomationImport(benchmark::State &state, const char *file)
{
    const QString path = BenchFile(file);
    if (!Prepared(state, path))
        return;
    for (auto _ : state) {
        auto app = spreadsheet::ExcelApplication::Create(QStringLiteral("Excel.Application"));
        app->WorkBooks.Open(path);
        int index = 1;
        for (int i = 1; i <= app->worksheets.count(); ++i) {
            if (app->worksheets(i).name() == QStringLiteral("学生基础信息"))
                index = i;
        }
        const spreadsheet::ExcelWorksheet sheet = app->worksheets(index);
        const int total = sheet.Usedrange().Rows().count();
        int last = total + 1;
        for (int r = 2; r <= total; ++r) {
            if (sheet.Cells(r, 2).isEmpty() && sheet.Cells(r, 1).isEmpty()) {
                last = r;
                break;
            }
        }
        std::size_t chars = 0;
        for (int r = 2; r <= last; ++r) {
            for (int c : {1, 2, 3, 13, 16})
                chars += static_cast<std::size_t>(sheet.Cells(r, c).size());
        }
        benchmark::DoNotOptimize(chars);
        app->WorkBooks.Close();
        app->quit();
    }
    ReportPeak(state);
}
BENCHMARK_CAPTURE(BM_AutomationImport, xls, "bench_roster.xls")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AutomationImport, xlsx, "bench_roster.xlsx")->Unit(benchmark::kMillisecond);

// The sheet printer's calls: read, second sheet, 69 cell texts per row with column I filled.
void BM_ReaderImport(benchmark::State &state, const char *file)
{
    const QString path = BenchFile(file);
    if (!Prepared(state, path))
        return;
    for (auto _ : state) {
        spreadsheet::WorkbookReader reader;
        reader.Filename = path;
        reader.ReadWorkbook();
        const spreadsheet::Sheet &sheet = reader.Sheets()[1];
        const int last = spreadsheet::WorkbookReader::LastUsedRow(sheet);
        std::size_t chars = 0;
        for (int r = 1; r <= last; ++r) {
            if (spreadsheet::WorkbookReader::StringCellText(sheet, 8, r).trimmed().isEmpty())
                continue;
            for (int c = 1; c < 72; ++c)
                chars += static_cast<std::size_t>(
                    spreadsheet::WorkbookReader::StringCellText(sheet, c, r).size());
        }
        benchmark::DoNotOptimize(chars);
    }
    ReportPeak(state);
}
BENCHMARK_CAPTURE(BM_ReaderImport, xls, "bench_roster.xls")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReaderImport, xlsx, "bench_roster.xlsx")->Unit(benchmark::kMillisecond);

// Date classes of 100,000 cell formats that share 8,000 custom formats of 255 characters (the
// longest a spreadsheet application writes): each format classified once, each cell format looked
// up by its format id.
void BM_ClassifyFormats(benchmark::State &state)
{
    std::vector<QString> codes;
    for (int i = 0; i < 8000; ++i)
        codes.push_back((i % 2 ? QStringLiteral("yyyy-mm-dd") : QStringLiteral("0.00"))
                        + QString(245 - QString::number(i).size(), QLatin1Char(' ')) + QString::number(i));
    const spreadsheet::StopRequested stop = [] { return false; };
    for (auto _ : state) {
        spreadsheet::detail::NumberFormats formats(stop);
        for (int i = 0; i < 8000; ++i)
            formats.Define(164 + i, codes[static_cast<std::size_t>(i)]);
        std::vector<std::uint8_t> classes;
        classes.reserve(100000);
        for (int xf = 0; xf < 100000; ++xf)
            classes.push_back(static_cast<std::uint8_t>(formats.ClassOf(164 + xf % 8000)));
        benchmark::DoNotOptimize(classes.data());
    }
}
BENCHMARK(BM_ClassifyFormats)->Unit(benchmark::kMillisecond);

// Small hostile workbooks from tests/fixtures: read or refused.
void BM_ReadFixture(benchmark::State &state, const char *file)
{
    const QString path = QStringLiteral(KS_FIXTURES_DIR "/") + QLatin1String(file);
    bench::ResetPeakRss();
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(spreadsheet::ReadWorkbookFile(path).SheetCount());
        } catch (const spreadsheet::WorkbookError &) {
        }
    }
    ReportPeak(state);
}
BENCHMARK_CAPTURE(BM_ReadFixture, longformat_xls, "longformat.xls")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadFixture, longformat_xlsx, "longformat.xlsx")->Unit(benchmark::kMillisecond);

// The 1 MB zip bomb whose shared strings claim 1,000 bytes and unpack to 318 MB: refused.
void BM_RefuseBomb(benchmark::State &state)
{
    const QString path = BenchFile("bomb_understated.xlsx");
    if (!Prepared(state, path))
        return;
    for (auto _ : state) {
        try {
            spreadsheet::ReadWorkbookFile(path);
            state.SkipWithError("the bomb was read");
            return;
        } catch (const spreadsheet::WorkbookError &) {
        }
    }
    ReportPeak(state);
}
BENCHMARK(BM_RefuseBomb)->Unit(benchmark::kMillisecond);

// The dearest files up to 10 MB: markup far beyond the file's size, refused as a zip bomb (380 MB
// of empty elements and 300 MB of inline-text cells, in 0.4 MB and 1 MB, and each padded to
// 10 MB); an .xls string table of 2.6 million texts, read.
void BM_HostileSmallFile(benchmark::State &state, const char *file)
{
    const QString path = BenchFile(file);
    if (!Prepared(state, path))
        return;
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(spreadsheet::ReadWorkbookFile(path).SheetCount());
        } catch (const spreadsheet::WorkbookError &) {
        }
    }
    ReportPeak(state);
}
BENCHMARK_CAPTURE(BM_HostileSmallFile, markup, "markup_bomb.xlsx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileSmallFile, markup_10mb, "markup_bomb_10mb.xlsx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileSmallFile, cells, "cells_bomb.xlsx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileSmallFile, cells_10mb, "cells_bomb_10mb.xlsx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_HostileSmallFile, strings_xls_10mb, "strings_10mb.xls")->Unit(benchmark::kMillisecond);

// Twenty 4 MB number formats (80 MB of markup in 80 KB): read in time in proportion to the markup.
void BM_ReadLongTags(benchmark::State &state)
{
    const QString path = BenchFile("longtags.xlsx");
    if (!Prepared(state, path))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(spreadsheet::ReadWorkbookFile(path).SheetCount());
    ReportPeak(state);
}
BENCHMARK(BM_ReadLongTags)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    auto dir = std::make_unique<QTemporaryDir>();
    if (dir->isValid() && bench::WriteBenchWorkbooks(dir->path()))
        g_dir = dir.get();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
