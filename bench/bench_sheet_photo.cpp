// The student's photo on a record sheet: the lookup and decode for the sheet's photo box (DCT
// scaled) against a decode at full size, for a 12 MP camera photo and a 100 MP picture, and the
// size of the one-sheet print job that carries it; the peak memory of each case.

#include "MainWindow.h"
#include "RecordSheet.h"

#include "graphics/Jpeg.h"
#include "report/Print.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>

namespace {

// A camera photo of a student: a soft background, a lit oval, fine noise; written once per size.
QString PhotoFile(int megapixels)
{
    static QTemporaryDir dir;
    static std::map<int, QString> files;
    auto found = files.find(megapixels);
    if (found != files.end())
        return found->second;
    const int w = megapixels == 12 ? 3000 : 10000, h = megapixels == 12 ? 4000 : 10000;
    graphics::Bitmap bmp(w, h);
    std::mt19937 rng(5);
    for (int y = 0; y < h; ++y) {
        uint8_t *p = bmp.ScanLine(y);
        for (int x = 0; x < w; ++x, p += 3) {
            const double dx = (x - w / 2.0) / (w * 0.3), dy = (y - h * 0.45) / (h * 0.3);
            const double face = std::exp(-(dx * dx + dy * dy) * 1.5);
            const int noise = int(rng() % 9) - 4;
            p[0] = uint8_t(std::clamp(int(200 - 60 * face + noise), 0, 255));
            p[1] = uint8_t(std::clamp(int(150 + 40 * face + noise), 0, 255));
            p[2] = uint8_t(std::clamp(int(90 + 140 * face + noise), 0, 255));
        }
    }
    const QString number = QStringLiteral("11010120050101%1").arg(megapixels, 4, 10, QLatin1Char('0'));
    const QString path = dir.filePath(number + QStringLiteral(".JPG"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(graphics::EncodeJpeg(bmp, 92));
    return files[megapixels] = path;
}

// The lookup and decode the print run makes for each sheet.
void BM_SheetPhotoForTheBox(benchmark::State &state)
{
    const QFileInfo file(PhotoFile(int(state.range(0))));
    const bench::CasePeak peak;
    PhotoFolder = file.absolutePath();
    RowValues[kIdNumberColumn] = file.completeBaseName();
    TQR sheet;
    for (auto _ : state) {
        FindStudentPhoto(QString(), sheet.QRImage1());
        benchmark::DoNotOptimize(sheet.QRImage1().picture.constBits());
    }
    peak.Report(state);
    state.counters["decoded_px"] = sheet.QRImage1().picture.width() * double(sheet.QRImage1().picture.height());
    state.counters["file_MB"] = file.size() / 1048576.0;
    state.SetLabel(std::to_string(state.range(0)) + " MP");
}
BENCHMARK(BM_SheetPhotoForTheBox)->Arg(12)->Arg(100)->Unit(benchmark::kMillisecond);

// The same photo decoded in full, as every lookup did before.
void BM_PhotoAtFullSize(benchmark::State &state)
{
    const QString path = PhotoFile(int(state.range(0)));
    const bench::CasePeak peak;
    for (auto _ : state) {
        const graphics::Bitmap full = graphics::LoadJpegFile(path);
        benchmark::DoNotOptimize(full.ScanLine(0));
    }
    peak.Report(state);
    state.SetLabel(std::to_string(state.range(0)) + " MP");
}
BENCHMARK(BM_PhotoAtFullSize)->Arg(12)->Arg(100)->Unit(benchmark::kMillisecond);

// One print job of a sheet with the 12 MP photo, into a PDF file in place of the printer; the
// job's size with the photo decoded for its box, and with the photo at full size.
void BM_SheetJobWith12MpPhoto(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("job.pdf"));
    const QFileInfo file(PhotoFile(12));
    const bench::CasePeak peak;
    PhotoFolder = file.absolutePath();
    RowValues[kIdNumberColumn] = file.completeBaseName();
    TQR sheet;
    QStringList values;
    for (int i = 0; i < TQR::kValueCount; ++i)
        values << QStringLiteral("数据%1").arg(i);
    FillRecordSheet(sheet, values, QImage(), QDate(2024, 3, 5));
    const auto job = [&] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        report::SetUpPrinter(sheet.page(), printer);
        report::PrintOn(sheet.page(), printer);
        return QFileInfo(path).size();
    };
    sheet.QRImage1().picture = graphics::LoadJpegFile(file.filePath()).ToQImage();
    const qint64 fullSize = job();
    qint64 size = 0;
    for (auto _ : state) {
        FindStudentPhoto(QString(), sheet.QRImage1());
        size = job();
    }
    state.counters["job_kB"] = size / 1024.0;
    state.counters["job_kB_full_photo"] = fullSize / 1024.0;
    peak.Report(state);
}
BENCHMARK(BM_SheetJobWith12MpPhoto)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::RunWithApplication(argc, argv);
}
