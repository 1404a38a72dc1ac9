// The batch crop window: the fully automatic batch end to end (start, the operator's first crop,
// then crop, save and next picture for every picture of the list, through the real windows),
// the sort of the file list and its filling by "打开".
//
// The pictures are 1600 x 1200 JPEG files written at start into a temporary folder, or into the
// folder named by KS_BENCH_PICTURES (kept, and reused when already there), so that other tools
// can be timed on the same files. Figures: milliseconds per picture and the peak resident size.

#include "Forms.h"
#include "MainWindowCrop.h"

#include "capture/VideoDevices.h"
#include "graphics/Jpeg.h"
#include "vcl/Application.h"
#include "vcl/Screen.h"
#include "vcl/ScriptedUi.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace {

constexpr int kPictures = 1000;
constexpr int kWidth = 1600;
constexpr int kHeight = 1200;
// Distinct pictures; the list repeats them under their own names.
constexpr int kDistinct = 20;

QString g_pictures;

QString PictureName(int i)
{
    return QStringLiteral("IMG_%1.jpg").arg(i + 1, 5, 10, QLatin1Char('0'));
}

// A portrait-like picture: a soft background, a lit oval that moves a little from picture to
// picture, fine noise.
graphics::Bitmap Portrait(int seed)
{
    graphics::Bitmap bmp(kWidth, kHeight);
    std::mt19937 rng(unsigned(seed) + 11u);
    const double cx = kWidth * (0.45 + 0.01 * (seed % 10)), cy = kHeight * 0.42;
    for (int y = 0; y < kHeight; ++y) {
        uint8_t *p = bmp.ScanLine(y);
        for (int x = 0; x < kWidth; ++x, p += 3) {
            const double dx = (x - cx) / (kWidth * 0.12), dy = (y - cy) / (kHeight * 0.2);
            const double face = std::exp(-(dx * dx + dy * dy) * 1.5);
            const int noise = int(rng() % 7) - 3;
            p[0] = uint8_t(std::clamp(int(190 - 70 * face + noise + 15 * std::sin(x * 0.01)), 0, 255));
            p[1] = uint8_t(std::clamp(int(160 + 30 * face + noise + y / 40), 0, 255));
            p[2] = uint8_t(std::clamp(int(110 + 120 * face + noise + seed), 0, 255));
        }
    }
    return bmp;
}

bool WritePictures(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    QByteArray distinct[kDistinct];
    for (int i = 0; i < kPictures; ++i) {
        QFile f(QDir(folder).filePath(PictureName(i)));
        if (f.exists())
            continue;
        QByteArray &jpeg = distinct[i % kDistinct];
        if (jpeg.isEmpty())
            jpeg = graphics::EncodeJpeg(Portrait(i % kDistinct), 92);
        if (!f.open(QIODevice::WriteOnly) || f.write(jpeg) != jpeg.size())
            return false;
    }
    return true;
}

// The photo station's windows in a temporary program folder, answering every box.
class Station {
public:
    Station()
    {
        vcl::SetProgramFolder(program.path());
        vcl::SetScreenOverride(1366, 768, 96);
        capture::SetVideoInputDevicesOverride(&noDevices);
        CreateAllForms();
        Form1->ShowForm();
        Form7->ShowForm();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        ui.Clear();
    }
    ~Station()
    {
        vcl::Application->DestroyForms();
        capture::SetVideoInputDevicesOverride(nullptr);
        vcl::SetScreenOverride(-1, -1, -1);
        vcl::SetProgramFolder(QString());
    }
    QTemporaryDir program;
    QStringList noDevices;
    vcl::ScriptedUi ui;
};

// Every picture of the list cropped and saved as a 390 x 480 photo, at the zoom given as the
// argument (the first picture at its own size, the others at the zoom).
void BM_FullyAutomaticBatch(benchmark::State &state)
{
    if (g_pictures.isEmpty()) {
        state.SkipWithError("the pictures could not be written");
        return;
    }
    Station station;
    QTemporaryDir photos;
    Form1->Edit2->SetText(photos.path());
    Form1->TrackBar1->SetPosition(int(state.range(0)));
    vcl::TStringGrid *roster = Form1->StringGrid1;
    roster->SetRowCount(kPictures + 2);
    for (int r = 1; r <= kPictures + 1; ++r)
        roster->SetRow(r, {QString::number(r), QStringLiteral("学生%1").arg(r), QStringLiteral("女"),
                           QStringLiteral("1101012008%1").arg(r, 8, 10, QLatin1Char('0')), QStringLiteral("初一(3)班"),
                           QStringLiteral("否"), QStringLiteral("3101234567")});
    vcl::TStringGrid *list = Form7->StringGrid1;
    list->SetRowCount(kPictures + 1);
    for (int i = 0; i < kPictures; ++i)
        list->SetRow(i + 1, {QString::number(i + 1), PictureName(i), g_pictures + QLatin1Char('/')});
    Form7->CheckBox3->SetChecked(true);
    SetCropBoxSize(390, 480);
    Form1->RzPanel1->SetBounds(500, 200, 390, 480);

    double ms = 0;
    for (auto _ : state) {
        roster->SetCurrentRow(1);
        list->SetCurrentRow(1);
        QElapsedTimer clock;
        clock.start();
        Form7->Button3->Click();
        Form1->RzBitBtn4->Click();
        while (Form7->BatchCropPending())
            QCoreApplication::processEvents();
        ms = double(clock.nsecsElapsed()) / 1e6;
        if (Form1->BatchMode != 0 || QDir(photos.path()).entryList(QDir::Files).size() != kPictures) {
            state.SkipWithError(("the batch stopped early: " + station.ui.Texts().join(" | ")).toStdString().c_str());
            break;
        }
    }
    state.counters["ms_per_picture"] = ms / kPictures;
    state.counters["peak_rss_MB"] = bench::PeakRssMb();
}
BENCHMARK(BM_FullyAutomaticBatch)
    ->Arg(100)
    ->Arg(130)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

QStringList RandomNames(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    QStringList names;
    for (int i = 0; i < n; ++i)
        names << QStringLiteral("/home/office/照片/IMG_%1.JPG").arg(rng() % 100000, 5, 10, QLatin1Char('0'));
    return names;
}

// "排序" on a list of 10,000 files in random order.
void BM_SortList(benchmark::State &state)
{
    Station station;
    vcl::TStringGrid *list = Form7->StringGrid1;
    const QStringList names = RandomNames(int(state.range(0)), 5);
    for (auto _ : state) {
        state.PauseTiming();
        list->SetRowCount(int(names.size()) + 1);
        for (int i = 0; i < names.size(); ++i)
            list->SetRow(i + 1, {QString::number(i + 1), names[i].section('/', -1), QStringLiteral("/home/office/照片/")});
        state.ResumeTiming();
        Form7->Button2->Click();
    }
}
BENCHMARK(BM_SortList)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// "打开" with 5,000 chosen files: the list filled and sorted.
void BM_OpenFiles(benchmark::State &state)
{
    Station station;
    const QStringList names = RandomNames(int(state.range(0)), 9);
    for (auto _ : state) {
        state.PauseTiming();
        Form7->StringGrid1->SetRowCount(5);
        station.ui.files.push_back(names);
        state.ResumeTiming();
        Form7->Button1->Click();
    }
}
BENCHMARK(BM_OpenFiles)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    std::unique_ptr<QTemporaryDir> dir;
    return bench::RunWithApplication(argc, argv, [&] {
        QString folder = qEnvironmentVariable("KS_BENCH_PICTURES");
        if (folder.isEmpty()) {
            dir = std::make_unique<QTemporaryDir>();
            folder = dir->path();
        }
        if (WritePictures(folder))
            g_pictures = QDir(folder).absolutePath();
    });
}
