// Zoom resampling: a camera frame and a 12-megapixel photo at 130 % and 50 %, on one thread and
// on every thread the process may use; OpenCV's bilinear resize of the same pictures beside it
// when the build found OpenCV. Figures: time, target pixels a second, and the peak memory of
// each case. For side-by-side figures run with --benchmark_repetitions=9
// --benchmark_enable_random_interleaving=true and compare the medians.
#include "PictureRoutines.h"

#include "graphics/ParallelRows.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#if defined(__linux__)
#include <sched.h>
#endif

#if KS_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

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

// Keeps the calling thread on one CPU for the case when asked (the picture routines then use
// one thread) and gives it its CPUs back afterwards.
class OneCpu {
public:
    explicit OneCpu(bool wanted)
    {
#if defined(__linux__)
        if (!wanted || sched_getaffinity(0, sizeof all_, &all_) != 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &all_)) {
                CPU_SET(cpu, &one);
                break;
            }
        pinned_ = sched_setaffinity(0, sizeof one, &one) == 0;
#endif
    }
    ~OneCpu()
    {
#if defined(__linux__)
        if (pinned_)
            sched_setaffinity(0, sizeof all_, &all_);
#endif
    }

private:
#if defined(__linux__)
    cpu_set_t all_;
#endif
    bool pinned_ = false;
};

// Arguments: source width and height, zoom in percent, 1 for one thread.
struct Case {
    explicit Case(const benchmark::State &state)
        : width(int(state.range(0))), height(int(state.range(1))), zoom(int(state.range(2))),
          oneThread(state.range(3) != 0)
    {
    }
    int TargetWidth() const { return width * zoom / 100; }
    int TargetHeight() const { return height * zoom / 100; }
    int width, height, zoom;
    bool oneThread;
};

void Report(benchmark::State &state, const graphics::Bitmap &target, const bench::CasePeak &peak)
{
    state.counters["threads"] = graphics::PictureThreads();
    state.counters["Mpx/s"] = benchmark::Counter(double(target.Width()) * target.Height() / 1e6,
                                                 benchmark::Counter::kIsIterationInvariantRate);
    peak.Report(state);
}

// A zoom to the size the view already shows: into the same target again.
void Resample(benchmark::State &state)
{
    const Case c(state);
    const OneCpu cpu(c.oneThread);
    const bench::CasePeak peak;
    const graphics::Bitmap source = Picture(c.width, c.height);
    graphics::Bitmap target(c.TargetWidth(), c.TargetHeight());
    ResampleBitmap(target, source); // touch the target's pages once
    for (auto _ : state) {
        ResampleBitmap(target, source);
        benchmark::DoNotOptimize(target.ScanLine(0));
    }
    Report(state, target, peak);
}

// A zoom to another size, as the slider gives at every step: the view gives its picture up and
// the target comes from the view's last one (ReuseZoomTarget). The sizes alternate between the
// case's target and one row less, so every zoom has a size other than the last one and the same
// work (a zoom of one percent more could take other kernels).
void ResampleNewTarget(benchmark::State &state)
{
    const Case c(state);
    const OneCpu cpu(c.oneThread);
    const bench::CasePeak peak;
    const graphics::Bitmap source = Picture(c.width, c.height);
    auto shown = std::make_shared<graphics::Bitmap>(c.TargetWidth(), c.TargetHeight());
    ResampleBitmap(*shown, source);
    bool lower = true;
    for (auto _ : state) {
        const int height = c.TargetHeight() - (lower ? 1 : 0);
        lower = !lower;
        auto target = ReuseZoomTarget(std::move(shown), c.TargetWidth(), height, source.Format());
        ResampleBitmap(*target, source);
        benchmark::DoNotOptimize(target->ScanLine(0));
        shown = std::move(target);
    }
    Report(state, *shown, peak);
}

#if KS_BENCH_OPENCV
// OpenCV's bilinear resize (pixel centres aligned, not corners) of the same picture into a target
// it keeps; one OpenCV thread when the case asks for one.
void ResampleOpenCv(benchmark::State &state)
{
    const Case c(state);
    const OneCpu cpu(c.oneThread);
    // OpenCV's parallel loops run on the calling thread alone at 0 threads (asking its pool for
    // one thread would keep it at one for every later case); -1 gives back its default, which it
    // takes from the CPUs the thread may use.
    cv::setNumThreads(c.oneThread ? 0 : -1);
    const bench::CasePeak peak;
    graphics::Bitmap source = Picture(c.width, c.height);
    const cv::Mat from(source.Height(), source.Width(), CV_8UC3, source.ScanLine(0), size_t(source.Stride()));
    graphics::Bitmap target(c.TargetWidth(), c.TargetHeight());
    cv::Mat to(target.Height(), target.Width(), CV_8UC3, target.ScanLine(0), size_t(target.Stride()));
    cv::resize(from, to, to.size(), 0, 0, cv::INTER_LINEAR);
    for (auto _ : state) {
        cv::resize(from, to, to.size(), 0, 0, cv::INTER_LINEAR);
        benchmark::DoNotOptimize(to.data);
    }
    Report(state, target, peak);
}
#endif

void Sizes(benchmark::internal::Benchmark *b)
{
    for (int oneThread : {1, 0})
        for (int zoom : {130, 50})
            for (auto size : {std::pair<int, int>{1280, 720}, {4000, 3000}})
                b->Args({size.first, size.second, zoom, oneThread});
    b->ArgNames({"w", "h", "zoom", "one_thread"});
}

} // namespace

BENCHMARK(Resample)->Apply(Sizes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(ResampleNewTarget)->Apply(Sizes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
#if KS_BENCH_OPENCV
BENCHMARK(ResampleOpenCv)->Apply(Sizes)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
#endif

BENCHMARK_MAIN();
