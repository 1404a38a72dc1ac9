// Colour offsets: a 12-megapixel picture in place, and the live preview copy.
#include "ColourOffsets.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Fills each byte of the w by h bitmap (three per pixel) from a fixed-seed generator, so every run
// offsets the same noise.
graphics::Bitmap Picture(int w, int h)
{
    graphics::Bitmap bmp(w, h);
    std::mt19937 rng(2);
    for (int y = 0; y < h; ++y) {
        uint8_t *p = bmp.ScanLine(y);
        for (int i = 0; i < w * 3; ++i)
            p[i] = uint8_t(rng());
    }
    return bmp;
}

// Drops the maximum and only keeps each position alive, so progress reporting costs almost nothing
// in the timing.
class CountingBar : public OffsetProgress {
public:
    void SetMax(int) override {}
    void SetPosition(int position) override { benchmark::DoNotOptimize(position); }
};

void InPlace(benchmark::State &state)
{
    graphics::Bitmap bmp = Picture(int(state.range(0)), int(state.range(1)));
    CountingBar bar;
    // Flipping the sign each pass alternates the offsets between 10, -5, 20 and -10, 5, -20 on the
    // same picture.
    int sign = 1;
    for (auto _ : state) {
        OffsetBitmapRGBInPlace(bmp, 10 * sign, -5 * sign, 20 * sign, &bar);
        sign = -sign;
    }
}

void PreviewCopy(benchmark::State &state)
{
    const graphics::Bitmap work = Picture(int(state.range(0)), int(state.range(1)));
    // Each pass reads the unchanged work picture into this copy, so every iteration does the same
    // work.
    graphics::Bitmap preview = work;
    for (auto _ : state) {
        OffsetBitmapRGB(work, preview, 30, 0, -30);
        benchmark::DoNotOptimize(preview.ScanLine(0));
    }
}

} // namespace

// Sizes 4000 x 3000 (12 MP) and 640 x 480, timed by wall clock with the whole process's CPU time
// beside it.
BENCHMARK(InPlace)->Args({4000, 3000})->Args({640, 480})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(PreviewCopy)->Args({4000, 3000})->Args({640, 480})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

BENCHMARK_MAIN();
