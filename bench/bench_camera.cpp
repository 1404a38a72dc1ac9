// The camera's two hot paths on a simulated 1280 x 720 camera: one frame from the device buffer
// to the painted, scaled live picture (256 x 192), and "拍照( &T )" from the click to the view
// showing the zoomed, colour-corrected picture.

#include "Forms.h"

#include "capture/CaptureWindow.h"
#include "capture/SimulatedCamera.h"
#include "vcl/Application.h"
#include "vcl/Screen.h"
#include "vcl/ScriptedUi.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QWidget>

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

namespace {

void BM_PreviewFrame(benchmark::State &state)
{
    capture::SimulatedCamera camera;
    const int node = camera.AddCamera(QStringLiteral("/dev/video0"), QStringLiteral("Bench"), {capture::SimulatedCamera::kMjpeg, QSize(1280, 720), 30});
    capture::SetDeviceCalls(&camera.Calls());
    QWidget parent;
    parent.resize(256, 192);
    capture::CaptureWindow *window = capture::CaptureWindow::Create(QStringLiteral("bench"), &parent, 0, 0, 256, 192);
    parent.show();
    window->DriverConnect(0);
    window->SetScale(true);
    window->SetPreviewRate(1000000); // the benchmark takes the frames itself
    if (!window->SetPreview(true)) {
        state.SkipWithError("the simulated camera did not stream");
        return;
    }
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    quint64 taken = 0;
    for (auto _ : state) {
        state.PauseTiming();
        camera.Produce(node);
        state.ResumeTiming();
        window->PreviewTick();
        window->repaint();
    }
    taken = window->Device()->FramesTaken();
    state.counters["frames"] = double(taken);
    window->DriverDisconnect();
    capture::SetDeviceCalls(nullptr);
}
BENCHMARK(BM_PreviewFrame)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_StillCapture(benchmark::State &state)
{
    QTemporaryDir programFolder;
    vcl::SetProgramFolder(programFolder.path());
    vcl::SetScreenOverride(1366, 768, 96);
    capture::SimulatedCamera camera;
    const int node = camera.AddCamera(QStringLiteral("/dev/video0"), QStringLiteral("Bench"), {capture::SimulatedCamera::kMjpeg, QSize(1280, 720), 30});
    capture::SetDeviceCalls(&camera.Calls());
    vcl::ScriptedUi ui;
    CreateAllForms();
    Form1->ShowForm();
    Form11->CheckBox1->SetChecked(true);
    Form11->TrackBarRed->SetPosition(12);
    Form11->TrackBarBlue->SetPosition(-8);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    if (!Form1->VideoCap1->VideoPreview()) {
        state.SkipWithError("the preview did not start");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        camera.Produce(node);
        ui.Clear();
        state.ResumeTiming();
        Form1->RzBitBtn1->Click();
        Form1->Image1->Widget()->repaint();
    }
    state.counters["view_width"] = Form1->Image1->Width();
    state.counters["messages"] = double(ui.records.size());
    vcl::Application->DestroyForms();
    capture::SetDeviceCalls(nullptr);
    vcl::SetScreenOverride(-1, -1, -1);
    vcl::SetProgramFolder(QString());
}
BENCHMARK(BM_StillCapture)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

} // namespace

int main(int argc, char **argv)
{
    return bench::RunWithApplication(argc, argv);
}
