// The batch crop window: the fully automatic batch end to end (start, the operator's first crop,
// then crop, save and next picture for every picture of the list, through the real windows),
// the sort of the file list and its filling by "打开".
//
// The batch runs on 100 JPEG files of 1600 x 1200 and of 4000 x 3000 pixels, written at start
// into a temporary folder, or into the folder named by KS_BENCH_PICTURES (kept, and reused when
// already there), so that other tools can be timed on the same files. When the build found
// libvips, the same work through its C API runs beside it on the same files: the first picture at
// its own size and the others at the zoom, the same 390 x 480 cut at the crop box's place, the
// same JPEG quality and dpi. For side-by-side figures run with --benchmark_repetitions=9
// --benchmark_enable_random_interleaving=true --benchmark_filter=Batch and compare the medians.
// Figures: milliseconds per picture and the peak resident size.

// libvips (glib) first: Qt's "signals" macro would break its headers.
#if KS_BENCH_VIPS
#include <vips/vips.h>
#endif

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
#include <map>
#include <memory>
#include <random>

namespace {

constexpr int kPictures = 100;
// Distinct pictures; the list repeats them under their own names.
constexpr int kDistinct = 20;
// The picture sizes of the batch (width; 4:3).
constexpr int kSizes[] = {1600, 4000};
// The crop box: where it stands in the view, and the photo's size.
constexpr int kBoxLeft = 500, kBoxTop = 200, kBoxWidth = 390, kBoxHeight = 480;

// The folder of the pictures of each width.
std::map<int, QString> g_pictures;

QString PictureName(int i)
{
    return QStringLiteral("IMG_%1.jpg").arg(i + 1, 5, 10, QLatin1Char('0'));
}

// A portrait-like picture: a soft background, a lit oval that moves a little from picture to
// picture, fine noise.
graphics::Bitmap Portrait(int width, int height, int seed)
{
    graphics::Bitmap bmp(width, height);
    std::mt19937 rng(unsigned(seed) + 11u);
    const double cx = width * (0.45 + 0.01 * (seed % 10)), cy = height * 0.42;
    for (int y = 0; y < height; ++y) {
        uint8_t *p = bmp.ScanLine(y);
        for (int x = 0; x < width; ++x, p += 3) {
            const double dx = (x - cx) / (width * 0.12), dy = (y - cy) / (height * 0.2);
            const double face = std::exp(-(dx * dx + dy * dy) * 1.5);
            const int noise = int(rng() % 7) - 3;
            p[0] = uint8_t(std::clamp(int(190 - 70 * face + noise + 15 * std::sin(x * 0.01 * 1600 / width)), 0, 255));
            p[1] = uint8_t(std::clamp(int(160 + 30 * face + noise + y * 1200 / height / 40), 0, 255));
            p[2] = uint8_t(std::clamp(int(110 + 120 * face + noise + seed), 0, 255));
        }
    }
    return bmp;
}

bool WritePictures(const QString &folder, int width)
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
            jpeg = graphics::EncodeJpeg(Portrait(width, width * 3 / 4, i % kDistinct), 92);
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

// Arguments: picture width, zoom in percent.
QString PicturesOf(const benchmark::State &state)
{
    const auto it = g_pictures.find(int(state.range(0)));
    return it == g_pictures.end() ? QString() : it->second;
}

// Every picture of the list cropped and saved as a 390 x 480 photo, at the zoom given (the first
// picture at its own size, the others at the zoom).
void BM_FullyAutomaticBatch(benchmark::State &state)
{
    const QString pictures = PicturesOf(state);
    if (pictures.isEmpty()) {
        state.SkipWithError("the pictures could not be written");
        return;
    }
    Station station;
    QTemporaryDir photos;
    Form1->Edit2->SetText(photos.path());
    Form1->TrackBar1->SetPosition(int(state.range(1)));
    vcl::TStringGrid *roster = Form1->StringGrid1;
    roster->SetRowCount(kPictures + 2);
    for (int r = 1; r <= kPictures + 1; ++r)
        roster->SetRow(r, {QString::number(r), QStringLiteral("学生%1").arg(r), QStringLiteral("女"),
                           QStringLiteral("1101012008%1").arg(r, 8, 10, QLatin1Char('0')), QStringLiteral("初一(3)班"),
                           QStringLiteral("否"), QStringLiteral("3101234567")});
    vcl::TStringGrid *list = Form7->StringGrid1;
    list->SetRowCount(kPictures + 1);
    for (int i = 0; i < kPictures; ++i)
        list->SetRow(i + 1, {QString::number(i + 1), PictureName(i), pictures + QLatin1Char('/')});
    Form7->CheckBox3->SetChecked(true);
    SetCropBoxSize(kBoxWidth, kBoxHeight);
    Form1->RzPanel1->SetBounds(kBoxLeft, kBoxTop, kBoxWidth, kBoxHeight);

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

void BatchArguments(benchmark::internal::Benchmark *b)
{
    for (int width : kSizes)
        for (int zoom : {100, 130})
            b->Args({width, zoom});
    b->ArgNames({"w", "zoom"});
}

BENCHMARK(BM_FullyAutomaticBatch)
    ->Apply(BatchArguments)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

#if KS_BENCH_VIPS
// One picture through libvips: load, zoom (bilinear), cut, save at the quality and dpi.
bool VipsPhoto(const QByteArray &from, const QByteArray &to, int zoom, int quality, int dpi)
{
    VipsImage *in = vips_image_new_from_file(from.constData(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
    if (!in)
        return false;
    VipsImage *zoomed = in;
    if (zoom != 100) {
        const double h = double(vips_image_get_width(in) * zoom / 100) / vips_image_get_width(in);
        const double v = double(vips_image_get_height(in) * zoom / 100) / vips_image_get_height(in);
        if (vips_resize(in, &zoomed, h, "vscale", v, "kernel", VIPS_KERNEL_LINEAR, nullptr) != 0)
            zoomed = nullptr;
    }
    VipsImage *cut = nullptr, *stamped = nullptr;
    bool ok = zoomed && vips_crop(zoomed, &cut, kBoxLeft, kBoxTop, kBoxWidth, kBoxHeight, nullptr) == 0 &&
              vips_copy(cut, &stamped, "xres", dpi / 25.4, "yres", dpi / 25.4, nullptr) == 0 &&
              vips_jpegsave(stamped, to.constData(), "Q", quality, nullptr) == 0;
    for (VipsImage *image : {stamped, cut, zoomed != in ? zoomed : nullptr, in})
        if (image)
            g_object_unref(image);
    return ok;
}

// The same batch through libvips: the first picture at its own size, the others at the zoom,
// the same cut, quality and dpi as the photo station's (read from its windows).
void BM_VipsBatch(benchmark::State &state)
{
    const QString pictures = PicturesOf(state);
    if (pictures.isEmpty()) {
        state.SkipWithError("the pictures could not be written");
        return;
    }
    int quality = 94, dpi = 381;
    {
        Station station;
        quality = Form2->Edit1->Text().toInt();
        dpi = Form13->SpinEdit3->Value() < 1 ? 381 : Form13->SpinEdit3->Value();
    }
    QTemporaryDir photos;
    const int zoom = int(state.range(1));
    double ms = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kPictures; ++i) {
            const QByteArray from = QDir(pictures).filePath(PictureName(i)).toLocal8Bit();
            const QByteArray to = QDir(photos.path()).filePath(QStringLiteral("%1.jpg").arg(i + 1)).toLocal8Bit();
            if (!VipsPhoto(from, to, i == 0 ? 100 : zoom, quality, dpi)) {
                state.SkipWithError(vips_error_buffer());
                return;
            }
        }
        ms = double(clock.nsecsElapsed()) / 1e6;
    }
    state.counters["ms_per_picture"] = ms / kPictures;
    state.counters["peak_rss_MB"] = bench::PeakRssMb();
}
BENCHMARK(BM_VipsBatch)
    ->Apply(BatchArguments)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
#endif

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
#if KS_BENCH_VIPS
    if (VIPS_INIT(argv[0]) != 0)
        return 1;
    vips_cache_set_max(0); // every picture loaded and computed anew, as ours are
#endif
    std::unique_ptr<QTemporaryDir> dir;
    return bench::RunWithApplication(argc, argv, [&] {
        QString folder = qEnvironmentVariable("KS_BENCH_PICTURES");
        if (folder.isEmpty()) {
            dir = std::make_unique<QTemporaryDir>();
            folder = dir->path();
        }
        for (int width : kSizes) {
            const QString sized = QDir(folder).filePath(QStringLiteral("%1x%2").arg(width).arg(width * 3 / 4));
            if (WritePictures(sized, width))
                g_pictures[width] = QDir(sized).absolutePath();
        }
    });
}
