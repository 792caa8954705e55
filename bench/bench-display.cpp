// One whole frame of drawing, as the run loop does it for every block:
// DrawGrid, N/2 + 1 x DrawBin, NextWFRow, then the pump that repaints what
// changed, on shown offscreen surfaces at the design geometry, as a share of
// the block's duration N / 8000 s. The same frame without the pump shows how
// the time divides between drawing and repainting.
#include "display/frame_drawing.h"

#include "bench/table_reporter.h"
#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const std::int32_t kSizes[] = {64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536};

// Counts the paint events a surface receives, to prove the pump repainted.
struct PaintCounter : QObject {
    bool eventFilter(QObject*, QEvent* e) override {
        paints += e->type() == QEvent::Paint;
        return false;
    }
    long paints = 0;
};

// The window with the plot and the waterfall at their design places.
struct Surfaces {
    explicit Surfaces(std::int32_t n) {
        window.resize(673, 558);
        display = new PictureBox(&window);
        display->SetBackColour(MakeColour(192, 255, 255));
        display->SetOuterGeometry(32, 8, 512, 273);
        display->SetScale(0, 0, static_cast<float>(n / 2), 273.374f);
        wfall = new PictureBox(&window);
        wfall->SetBackColour(0);
        wfall->SetOuterGeometry(32, 320, 513, 168);
        wfall->SetScale(0, 0, static_cast<float>(n / 2), 168);
        wfall->SetRowBands(true);
        window.show();
        QCoreApplication::processEvents();
        display->installEventFilter(&displayPaints);
    }
    QWidget window;
    PictureBox* display;
    PictureBox* wfall;
    PaintCounter displayPaints;
};

std::unique_ptr<AnalyserState> StartedState(std::int32_t n) {
    auto s = std::make_unique<AnalyserState>();
    s->FFTPoints = n;
    s->WFGainFactor = 1;
    s->pa = 0;
    s->BaseY = 273;
    s->DBScale = 2.73f;
    return s;
}

// Levels like those of a noisy input: spectrum levels of 20 .. 100 dB,
// time-trace values of up to +-150 plot units.
std::vector<float> Levels(std::int32_t n, bool spectrumMode) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(spectrumMode ? 20.0f : -150.0f,
                                               spectrumMode ? 100.0f : 150.0f);
    std::vector<float> levels(n / 2 + 1);
    for (float& level : levels) {
        level = dist(rng);
    }
    return levels;
}

void DrawFrame(AnalyserState& s, Surfaces& surfaces, const std::vector<float>& levels,
               bool spectrumMode) {
    DrawGrid(s, *surfaces.display, spectrumMode);
    for (std::int32_t i = 0; i <= s.FFTPoints / 2; ++i) {
        DrawBin(s, *surfaces.display, *surfaces.wfall, i, levels[i], spectrumMode);
    }
    NextWFRow(s, *surfaces.wfall);
}

void BM_Frame(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    const bool spectrumMode = state.range(1) != 0;
    const bool repaint = state.range(2) != 0;
    auto s = StartedState(n);
    Surfaces surfaces(n);
    const std::vector<float> levels = Levels(n, spectrumMode);
    for (auto _ : state) {
        DrawFrame(*s, surfaces, levels, spectrumMode);
        if (repaint) {
            QCoreApplication::processEvents();
        }
    }
    if (!repaint) {
        QCoreApplication::processEvents();
    } else if (surfaces.displayPaints.paints < static_cast<long>(state.iterations())) {
        state.SkipWithError("a frame was not repainted");
    }
}

void FrameArgs(benchmark::internal::Benchmark* b) {
    for (int repaint : {1, 0}) {
        for (int spectrumMode : {1, 0}) {
            for (std::int32_t n : kSizes) {
                b->Args({n, spectrumMode, repaint});
            }
        }
    }
}

BENCHMARK(BM_Frame)
    ->Apply(FrameArgs)
    ->ArgNames({"N", "spectrum", "repaint"})
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%8s %9s %14s %16s %12s %12s\n", "N", "mode", "frame us", "share of block",
                "drawing us", "repaint us");
    for (int spectrumMode : {1, 0}) {
        for (std::int32_t n : kSizes) {
            const std::string args = "BM_Frame/N:" + std::to_string(n) +
                                     "/spectrum:" + std::to_string(spectrumMode) + "/repaint:";
            const double frame = reporter.seconds[args + "1"];
            const double drawing = reporter.seconds[args + "0"];
            if (frame == 0) {
                continue; // filtered out on the command line
            }
            std::printf("%8d %9s %14.1f %15.3f%% %12.1f %12.1f\n", n,
                        spectrumMode ? "spectrum" : "time", frame * 1e6,
                        100.0 * frame / (n / 8000.0), drawing * 1e6, (frame - drawing) * 1e6);
        }
    }
    benchmark::Shutdown();
    return 0;
}
