// Record sheet rendering: one sheet to an image, one sheet as a print job (PDF), and a run of
// 500 sheets with the resident memory before and after and the run's peak.

#include "RecordSheet.h"
#include "report/Print.h"
#include "report/Render.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

QStringList Values(int student)
{
    QStringList values;
    for (int i = 0; i < TQR::kValueCount; ++i)
        values << QStringLiteral("数据%1-%2").arg(student).arg(i);
    values[1] = QStringLiteral("学生%1").arg(student);
    values[9] = QStringLiteral("11010120000101%1").arg(student % 10000, 4, 10, QLatin1Char('0'));
    values[28] = QStringLiteral("北京市东城区某某街道某某小区%1号楼").arg(student);
    // Values too long for their cells: set smaller or on two lines.
    values[29] = QStringLiteral("新疆维吾尔自治区乌鲁木齐市天山区解放南路街道幸福路社区%1号院").arg(student);
    values[59] = QStringLiteral("中国人民解放军新疆生产建设兵团第四师可克达拉市人民医院");
    return values;
}

// A photo of the size the photo station writes, different for every student.
QImage Photo(int student)
{
    QImage photo(390, 480, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            row[x] = qRgb((x + student) & 0xFF, (y * 2 + student * 7) & 0xFF, ((x ^ y) + student * 13) & 0xFF);
    }
    return photo;
}


const QDate kDate(2024, 3, 5);

void BM_SheetToImage(benchmark::State &state)
{
    const QStringList values = Values(1);
    const QImage photo = Photo(1);
    for (auto _ : state) {
        QImage image = report::RenderToImage(BuildRecordSheet(values, photo, kDate), double(state.range(0)));
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel("dpi " + std::to_string(state.range(0)));
}
BENCHMARK(BM_SheetToImage)->Arg(96)->Arg(300)->Unit(benchmark::kMillisecond);

// One print job as DirectPrint makes it, with a PDF file in place of the printer.
void BM_SheetPrintJobToPdf(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("job.pdf"));
    const QStringList values = Values(1);
    const QImage photo = Photo(1);
    for (auto _ : state) {
        const report::Page page = BuildRecordSheet(values, photo, kDate);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        report::SetUpPrinter(page, printer);
        report::PrintOn(page, printer);
    }
    state.counters["file_kB"] = QFileInfo(path).size() / 1024.0;
}
BENCHMARK(BM_SheetPrintJobToPdf)->Unit(benchmark::kMillisecond);

// 500 students, one sheet each, as pages of one PDF document written page by page. The photos
// are made beforehand (eight patterns, each sheet's copy made unique by one pixel), so that the
// time is the program's.
void BM_500SheetsToOnePdf(benchmark::State &state)
{
    std::vector<QImage> patterns;
    for (int i = 0; i < 8; ++i)
        patterns.push_back(Photo(i));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.pdf"));
    const bench::CasePeak peak;
    double before = 0, after100 = 0, after = 0;
    qint64 elapsed = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        before = bench::ResidentMb("VmRSS:");
        TQR sheet;
        report::PdfDocument doc(path, QStringLiteral("学籍信息登记表"));
        for (int i = 0; i < 500; ++i) {
            QImage photo = patterns[i % 8].copy();
            photo.setPixel(0, 0, qRgb(i & 0xFF, i >> 8, 0));
            FillRecordSheet(sheet, Values(i), photo, kDate);
            doc.AddPage(sheet.page());
            if (i == 99)
                after100 = bench::ResidentMb("VmRSS:");
        }
        doc.Finish();
        elapsed = timer.elapsed();
        after = bench::ResidentMb("VmRSS:");
    }
    state.counters["rss_before_MB"] = before;
    state.counters["rss_after_100_MB"] = after100;
    state.counters["rss_after_500_MB"] = after;
    state.counters["file_MB"] = QFileInfo(path).size() / 1048576.0;
    state.counters["ms_per_sheet"] = elapsed / 500.0;
    peak.Report(state);
}
BENCHMARK(BM_500SheetsToOnePdf)->Iterations(1)->Unit(benchmark::kMillisecond);

// 500 students as 500 separate jobs, the way a print run of 500 rows goes.
void BM_500SheetJobs(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("job.pdf"));
    const bench::CasePeak peak;
    double before = 0, after100 = 0, after = 0;
    for (auto _ : state) {
        before = bench::ResidentMb("VmRSS:");
        TQR sheet;
        for (int i = 0; i < 500; ++i) {
            FillRecordSheet(sheet, Values(i), Photo(i), kDate);
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            report::SetUpPrinter(sheet.page(), printer);
            report::PrintOn(sheet.page(), printer);
            if (i == 99)
                after100 = bench::ResidentMb("VmRSS:");
        }
        after = bench::ResidentMb("VmRSS:");
    }
    state.counters["rss_before_MB"] = before;
    state.counters["rss_after_100_MB"] = after100;
    state.counters["rss_after_500_MB"] = after;
    peak.Report(state);
}
BENCHMARK(BM_500SheetJobs)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::RunWithApplication(argc, argv);
}
