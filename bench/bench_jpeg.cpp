// The photo file: the size estimate (compress a 390 x 480 crop at quality 94) and the whole save
// (compress, set the density, write through a temporary file); also decoding a 12 MP photo.
#include "graphics/Jpeg.h"

#include <QSaveFile>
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

void Save(benchmark::State &state)
{
    const graphics::Bitmap crop = Photo(390, 480);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("110101200001011234.JPG"));
    for (auto _ : state) {
        QByteArray jpeg = graphics::EncodeJpeg(crop, 94);
        graphics::PatchJfifDensity(jpeg, 381);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size() || !file.commit())
            state.SkipWithError("write failed");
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
BENCHMARK(Save)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Decode)->Args({640, 480})->Args({4000, 3000})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
