// Whole passes of the run loop: queue, analysis, drawing, the wait for a
// scripted device that hands each block over as soon as it is queued, the
// release and the event pump with its repaint, on the real window under the
// offscreen platform. Printed as a share of the block's duration N / 8000 s,
// which is the time a pass may take before the analyser falls behind.
#include "bench/table_reporter.h"
#include "capture/scripted_wave_in.h"
#include "ui/form1.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <string>

namespace {

const char* const kSizeItems[] = {"64",   "128",  "256",   "512",   "1024", "2048",
                                  "4096", "8192", "16384", "32768", "65536"};

DeviceScript ToneAsFastAsAsked() {
    DeviceScript script;
    script.devices = {{"Scripted input", WAVE_FORMAT_1M16}};
    script.samplesPerSecond = 0;
    script.framesPerDelivery = 1024;
    script.signal = [](std::uint64_t n) {
        return static_cast<std::int16_t>(
            std::lround(8000 * std::sin(2 * std::numbers::pi * 1000.0 * n / 8000.0)));
    };
    return script;
}

// One window for the whole run, started once: the device stays open and
// each benchmark only changes the size and the mode between passes, as the
// user would.
struct StartedWindow {
    StartedWindow() : waveIn(ToneAsFastAsAsked()), form(waveIn, [](ExitStatus) {}) {
        form.Form1_Load();
        form.show();
        QCoreApplication::processEvents();
        opened = form.PrepareStart();
    }
    ScriptedWaveIn waveIn;
    Form1 form;
    bool opened = false;
};

void BM_Pass(benchmark::State& state, StartedWindow& w) {
    if (!w.opened) {
        state.SkipWithError("the scripted device did not open");
        return;
    }
    w.form.FFTSize->setCurrentRow(static_cast<int>(state.range(0)));
    w.form.DoFFT->setChecked(state.range(1) != 0);
    w.form.RunPass(); // the pass after a size change analyses a cleared block
    for (auto _ : state) {
        if (!w.form.RunPass()) {
            state.SkipWithError("the run loop stopped");
            break;
        }
    }
}

void PassArgs(benchmark::internal::Benchmark* b) {
    for (int spectrumMode : {1, 0}) {
        for (int row = 0; row < static_cast<int>(std::size(kSizeItems)); ++row) {
            b->Args({row, spectrumMode});
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    StartedWindow window;
    benchmark::RegisterBenchmark("BM_Pass", BM_Pass, std::ref(window))
        ->Apply(PassArgs)
        ->ArgNames({"size", "spectrum"})
        ->Unit(benchmark::kMicrosecond);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%8s %9s %12s %14s %16s\n", "N", "mode", "pass us", "passes/s", "share of block");
    for (int spectrumMode : {1, 0}) {
        for (int row = 0; row < static_cast<int>(std::size(kSizeItems)); ++row) {
            const std::string name =
                "BM_Pass/size:" + std::to_string(row) + "/spectrum:" + std::to_string(spectrumMode);
            const double pass = reporter.seconds[name];
            if (pass == 0) {
                continue; // filtered out on the command line
            }
            const int n = std::atoi(kSizeItems[row]);
            std::printf("%8d %9s %12.1f %14.0f %15.3f%%\n", n, spectrumMode ? "spectrum" : "time",
                        pass * 1e6, 1.0 / pass, 100.0 * pass / (n / 8000.0));
        }
    }
    benchmark::Shutdown();
    return 0;
}
