// The sheet printer's print run over 500 selected students, each with a photo in the photo
// folder: every sheet is filled, its photo looked up and decoded, and printed as one job into a
// PDF file in place of the printer. Figures: time per run, the resident size before, after
// 100 sheets and after the run, and the run's peak.

#include "MainWindow.h"
#include "RecordSheet.h"

#include "graphics/Bitmap.h"
#include "graphics/Jpeg.h"
#include "report/Print.h"
#include "vcl/Application.h"
#include "vcl/ScriptedUi.h"
#include "win32/Registry.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {


// Prints each job into the same PDF file.
class PdfReport : public TQR {
public:
    explicit PdfReport(QString path) : path_(std::move(path)) {}
    void DirectPrint(QWidget *) override
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path_);
        report::SetUpPrinter(page(), printer);
        report::PrintOn(page(), printer);
        if (++jobs == 100)
            rssAfter100 = bench::ResidentMb("VmRSS:");
    }
    void ShowPreview(QWidget *) override {}
    int jobs = 0;
    double rssAfter100 = 0;

private:
    QString path_;
};

constexpr int kStudents = 500;

void BM_PrintRun500(benchmark::State &state)
{
    QTemporaryDir dir;
    vcl::ScriptedUi ui;
    win32::SetRegistryFolder(dir.filePath(QStringLiteral("registry")));
    const QString photos = dir.filePath(QStringLiteral("photos"));
    QDir().mkpath(photos + QStringLiteral("/2019-09"));
    graphics::Bitmap photo(390, 480);
    for (int i = 0; i < kStudents; ++i) {
        photo.Fill(uint8_t(i), uint8_t(i * 7), uint8_t(i * 13));
        QFile f(photos + QStringLiteral("/2019-09/%1.JPG").arg(110101200500000000LL + i));
        f.open(QIODevice::WriteOnly);
        f.write(graphics::EncodeJpeg(photo, 90));
    }

    vcl::Application->CreateForm(Main);
    Main->ShowForm();
    PhotoFolder = photos;
    Main->Sg->SetRowCount(kStudents + 1);
    for (int i = 0; i < kStudents; ++i) {
        QStringList row;
        for (int c = 0; c < kRosterColumnCount; ++c)
            row << QStringLiteral("数据%1-%2").arg(i).arg(c);
        row[kNameColumn] = QStringLiteral("学生%1").arg(i);
        row[kIdNumberColumn] = QString::number(110101200500000000LL + i);
        row[kEnrolmentColumn] = QStringLiteral("2019-09");
        Main->Sg->SetRow(i + 1, row);
    }
    auto *sheet = new PdfReport(dir.filePath(QStringLiteral("job.pdf")));
    QR = sheet;

    const bench::CasePeak peak;
    double before = 0, after = 0;
    qint64 elapsed = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        sheet->jobs = 0;
        before = bench::ResidentMb("VmRSS:");
        Main->Sg->SetSelection({0, 1, kRosterColumnCount - 1, kStudents});
        Main->BitBtn2Click(Main->BitBtn2);
        elapsed = timer.elapsed();
        after = bench::ResidentMb("VmRSS:");
    }
    state.counters["sheets"] = sheet->jobs;
    state.counters["errors"] = ui.Texts(QStringLiteral("error")).size();
    state.counters["ms_per_sheet"] = sheet->jobs ? double(elapsed) / sheet->jobs : 0.0;
    state.counters["rss_before_MB"] = before;
    state.counters["rss_after_100_MB"] = sheet->rssAfter100;
    state.counters["rss_after_500_MB"] = after;
    peak.Report(state);
    vcl::Application->DestroyForms();
    delete QR;
    QR = nullptr;
}
BENCHMARK(BM_PrintRun500)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::RunWithApplication(argc, argv);
}
