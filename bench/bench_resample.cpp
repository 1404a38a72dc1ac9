// Zoom resampling: a camera frame and a 12-megapixel photo at 130 %.
#include "PictureRoutines.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

graphics::Bitmap Picture(int w, int h)
{
    graphics::Bitmap bmp(w, h);
    std::mt19937 rng(1);
    for (int y = 0; y < h; ++y) {
        uint8_t *p = bmp.ScanLine(y);
        for (int i = 0; i < w * 3; ++i)
            p[i] = uint8_t((i / 3 + y) / 8 + rng() % 16);
    }
    return bmp;
}

// The resampler alone, into a target of the zoomed size that already exists.
void Resample(benchmark::State &state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const graphics::Bitmap source = Picture(w, h);
    graphics::Bitmap target(w * 130 / 100, h * 130 / 100);
    ResampleBitmap(target, source); // touch the target's pages once
    for (auto _ : state) {
        ResampleBitmap(target, source);
        benchmark::DoNotOptimize(target.ScanLine(0));
    }
    state.counters["Mpx/s"] = benchmark::Counter(double(target.Width()) * target.Height() / 1e6,
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

// As the zoom step does it: a new target bitmap every time.
void ResampleNewTarget(benchmark::State &state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const graphics::Bitmap source = Picture(w, h);
    for (auto _ : state) {
        graphics::Bitmap target(w * 130 / 100, h * 130 / 100);
        ResampleBitmap(target, source);
        benchmark::DoNotOptimize(target.ScanLine(0));
    }
}

} // namespace

BENCHMARK(Resample)->Args({1280, 720})->Args({4000, 3000})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(ResampleNewTarget)->Args({1280, 720})->Args({4000, 3000})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

BENCHMARK_MAIN();
