// The photo file: the size estimate (compress a 390 x 480 crop at quality 94) and the whole save
// (compress, set the density, write through a temporary file); also decoding a 12 MP photo.
#include "ConfirmWindow.h"

#include "graphics/Jpeg.h"
#include "win32/FileNames.h"

#include <QFile>

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

// A portrait-like picture: a soft background gradient, a lit oval, fine noise.
graphics::Bitmap Photo(int w, int h)
{
    graphics::Bitmap bmp(w, h);
    std::mt19937 rng(3);
    for (int y = 0; y < h; ++y) {
        uint8_t *p = bmp.ScanLine(y);
        for (int x = 0; x < w; ++x, p += 3) {
            const double dx = (x - w / 2.0) / (w * 0.3), dy = (y - h * 0.45) / (h * 0.3);
            const double face = std::exp(-(dx * dx + dy * dy) * 1.5);
            const int noise = int(rng() % 9) - 4;
            p[0] = uint8_t(std::clamp(int(200 - 60 * face + noise + 20 * std::sin(x * 0.05)), 0, 255));
            p[1] = uint8_t(std::clamp(int(150 + 40 * face + noise + y / 20), 0, 255));
            p[2] = uint8_t(std::clamp(int(90 + 140 * face + noise), 0, 255));
        }
    }
    return bmp;
}

void Estimate(benchmark::State &state)
{
    const graphics::Bitmap crop = Photo(390, 480);
    qsizetype size = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(size = graphics::EncodeJpeg(crop, 94).size());
    state.counters["bytes"] = double(size);
}

// The save as "保存(&S)" runs it: compress, size test, density, look the name up without regard
// to case in a photo folder that holds state.range(0) other photos, write through a temporary
// file. Odd iterations create the photo, even ones replace it.
void Save(benchmark::State &state)
{
    const graphics::Bitmap crop = Photo(390, 480);
    QTemporaryDir dir;
    for (int i = 0; i < state.range(0); ++i) {
        QFile other(dir.filePath(QStringLiteral("1101012000%1.JPG").arg(i, 8, 10, QLatin1Char('0'))));
        if (!other.open(QIODevice::WriteOnly))
            state.SkipWithError("cannot fill the folder");
    }
    const QString name = QStringLiteral("110101200001011234.JPG");
    const QString path = dir.filePath(name);
    bool replace = false;
    for (auto _ : state) {
        QByteArray jpeg = graphics::EncodeJpeg(crop, 94);
        if (jpeg.size() > 60000)
            state.SkipWithError("over the limit");
        graphics::PatchJfifDensity(jpeg, 381);
        const QString existing = win32::FindFileNoCase(dir.path(), name);
        if (existing.isEmpty() == replace)
            state.SkipWithError("unexpected folder state");
        WritePhotoFile(existing.isEmpty() ? path : existing, jpeg);
        state.PauseTiming();
        if (replace)
            QFile::remove(path);
        replace = !replace;
        state.ResumeTiming();
    }
}

void Decode(benchmark::State &state)
{
    const QByteArray jpeg = graphics::EncodeJpeg(Photo(int(state.range(0)), int(state.range(1))), 90);
    for (auto _ : state) {
        graphics::Bitmap bmp = graphics::DecodeJpeg(jpeg);
        benchmark::DoNotOptimize(bmp.ScanLine(0));
    }
}

} // namespace

BENCHMARK(Estimate)->Unit(benchmark::kMillisecond);
BENCHMARK(Save)->Arg(0)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Decode)->Args({640, 480})->Args({4000, 3000})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
