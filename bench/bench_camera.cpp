// The camera's hot paths on the simulated webcam sending MJPEG 1280 x 720: the capture thread's
// conversion of one frame, the live picture at 30 frames a second in the main window after
// "链接摄像头" (the interface thread's cost a frame and the whole process's share of one core),
// and "拍照( &T )" from the click to the view showing the zoomed, colour-corrected picture,
// after "链接摄像头" and through the capture control at start.

#include "Forms.h"

#include "capture/CaptureDevice.h"
#include "capture/SimulatedCamera.h"
#include "vcl/Application.h"
#include "vcl/Screen.h"
#include "vcl/ScriptedUi.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <sys/resource.h>

namespace {

using capture::SimulatedCamera;

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

double ProcessCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

void RunEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The program's simulated camera: MJPEG 1280 x 720, 30 frames a second by the clock, its encoded
// frames made once ahead so that the camera's own work is not counted as the program's.
struct Webcam {
    Webcam()
    {
        node = camera.AddCamera(QStringLiteral("/dev/video0"), QStringLiteral("Bench"),
                                {SimulatedCamera::kMjpeg, QSize(1280, 720), 30});
        camera.SetLoopFrames(kLoop);
        camera.Logging = false;
        for (quint32 f = 0; f < kLoop; ++f)
            SimulatedCamera::Encoded(SimulatedCamera::kMjpeg, 1280, 720, f);
        capture::SetDeviceCalls(&camera.Calls());
    }
    ~Webcam() { capture::SetDeviceCalls(nullptr); }
    static constexpr quint32 kLoop = 60;
    SimulatedCamera camera;
    int node = 0;
};

// The main window with its settings file, on the simulated webcam.
struct MainWindow {
    MainWindow()
    {
        vcl::SetProgramFolder(programFolder.path());
        vcl::SetScreenOverride(1366, 768, 96);
        CreateAllForms();
        Form1->ShowForm();
        Form11->CheckBox1->SetChecked(true);
        Form11->TrackBarRed->SetPosition(12);
        Form11->TrackBarBlue->SetPosition(-8);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    ~MainWindow()
    {
        vcl::Application->DestroyForms();
        vcl::SetScreenOverride(-1, -1, -1);
        vcl::SetProgramFolder(QString());
    }
    QTemporaryDir programFolder;
    vcl::ScriptedUi ui;
};

// The capture thread's work for one frame: dequeue, check and convert MJPEG 1280 x 720 to BGR24.
void BM_MjpegFrameConversion(benchmark::State &state)
{
    Webcam webcam;
    capture::CaptureDevice device(webcam.camera.Calls());
    if (!device.Open(QStringLiteral("/dev/video0")) || !device.StartStreaming()) {
        state.SkipWithError("the simulated camera did not stream");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        webcam.camera.Produce(webcam.node);
        state.ResumeTiming();
        if (device.FetchNewest() != capture::CaptureDevice::Fetch::NewFrame)
            state.SkipWithError("no frame");
    }
}
BENCHMARK(BM_MjpegFrameConversion)->Unit(benchmark::kMillisecond)->Iterations(300);

// The live picture after "链接摄像头" for three seconds at 30 frames a second: the interface
// thread's CPU time a frame shown, the whole process's CPU share of one core, frames shown.
void BM_LivePreviewMjpeg720p30(benchmark::State &state)
{
    Webcam webcam;
    webcam.camera.SetClockFrames(true);
    MainWindow window;
    Form1->Button2->Click();
    if (Form1->GraphRunning != -1) {
        state.SkipWithError("the graph did not play");
        return;
    }
    RunEventsFor(500); // the stream settles
    double uiMs = 0, processMs = 0, wallMs = 0, shown = 0;
    for (auto _ : state) {
        capture::CaptureDevice *device = Form1->FilterGraph1->Device();
        const quint64 framesBefore = device->FramesTaken();
        const double ui0 = ThreadCpuMs(), process0 = ProcessCpuMs();
        QElapsedTimer wall;
        wall.start();
        RunEventsFor(3000);
        wallMs += double(wall.elapsed());
        uiMs += ThreadCpuMs() - ui0;
        processMs += ProcessCpuMs() - process0;
        shown += double(device->FramesTaken() - framesBefore);
    }
    state.counters["ui_ms_per_frame"] = shown > 0 ? uiMs / shown : 0;
    state.counters["process_cpu_pct_of_core"] = wallMs > 0 ? 100.0 * processMs / wallMs : 0;
    state.counters["frames_per_s"] = wallMs > 0 ? 1000.0 * shown / wallMs : 0;
}
BENCHMARK(BM_LivePreviewMjpeg720p30)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Times "拍照( &T )" from the click to the repainted view, with new frames between the presses.
void TimeStillCaptures(benchmark::State &state, MainWindow &window)
{
    for (auto _ : state) {
        state.PauseTiming();
        RunEventsFor(40);
        window.ui.Clear();
        state.ResumeTiming();
        Form1->RzBitBtn1->Click();
        Form1->Image1->Widget()->repaint();
    }
    state.counters["view_width"] = Form1->Image1->Width();
    state.counters["messages"] = double(window.ui.records.size());
}

// "拍照( &T )" after "链接摄像头", from the click to the repainted view.
void BM_StillCaptureAfterConnect(benchmark::State &state)
{
    Webcam webcam;
    webcam.camera.SetClockFrames(true);
    MainWindow window;
    Form1->Button2->Click();
    RunEventsFor(300);
    if (Form1->GraphRunning != -1 || !Form1->FilterGraph1->Device()->HasFrame()) {
        state.SkipWithError("the graph did not play");
        return;
    }
    TimeStillCaptures(state, window);
}
BENCHMARK(BM_StillCaptureAfterConnect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

// "拍照( &T )" through the capture control's preview at start (the still frame file).
void BM_StillCaptureAtStart(benchmark::State &state)
{
    Webcam webcam;
    webcam.camera.SetClockFrames(true);
    MainWindow window;
    RunEventsFor(300);
    if (!Form1->VideoCap1->VideoPreview()) {
        state.SkipWithError("the preview did not start");
        return;
    }
    TimeStillCaptures(state, window);
}
BENCHMARK(BM_StillCaptureAtStart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

} // namespace

int main(int argc, char **argv)
{
    return bench::RunWithApplication(argc, argv);
}
