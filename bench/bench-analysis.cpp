// Speed of the transform against FFTW's single-precision complex transform,
// and of one whole block analysis as a share of the block's duration.
#include "analysis/block_analysis.h"
#include "analysis/complex_fft.h"
#include "analysis/window_tables.h"

#include "bench/table_reporter.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const std::int32_t kSizes[] = {64, 256, 1024, 4096, 16384, 65536};

void FillNoise(AnalyserState& s) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> dist(-20000, 20000);
    for (std::int32_t i = 0; i < s.FFTPoints; ++i) {
        s.BufB[i] = static_cast<std::int16_t>(dist(rng));
    }
}

// The transform starts every iteration from the same input, copied in
// inside the timed loop (a transform of its own output would soon overflow).
// BM_CopyInput times that copy alone, and the table takes it off.
std::unique_ptr<AnalyserState> WindowedNoise(std::int32_t n) {
    auto s = std::make_unique<AnalyserState>();
    s->FFTPoints = n;
    WindHamming(*s);
    FillNoise(*s);
    AnalyseBlock(*s, false, false); // windowed, untransformed
    return s;
}

void BM_CopyInput(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    auto s = WindowedNoise(n);
    const std::vector<float> input(s->FFTData.begin(), s->FFTData.begin() + 2 * n + 1);
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), s->FFTData.begin());
        benchmark::DoNotOptimize(s->FFTData.data());
        benchmark::ClobberMemory();
    }
}

void BM_ComplexFFT(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    auto s = WindowedNoise(n);
    const std::vector<float> input(s->FFTData.begin(), s->FFTData.begin() + 2 * n + 1);
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), s->FFTData.begin());
        ComplexFFT(s->FFTData, n);
        benchmark::DoNotOptimize(s->FFTData.data());
        benchmark::ClobberMemory();
    }
}

// FFTW out of place: its input stays as it is, so nothing is copied.
void BM_FFTW(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    auto* in = fftwf_alloc_complex(n);
    auto* out = fftwf_alloc_complex(n);
    fftwf_plan plan = fftwf_plan_dft_1d(n, in, out, FFTW_BACKWARD, FFTW_MEASURE);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-1000, 1000);
    for (int i = 0; i < n; ++i) {
        in[i][0] = dist(rng);
        in[i][1] = 0;
    }
    for (auto _ : state) {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}

void BM_BlockAnalysis(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    auto s = std::make_unique<AnalyserState>();
    s->FFTPoints = n;
    WindHamming(*s);
    FillNoise(*s);
    for (auto _ : state) {
        AnalyseBlock(*s, true, true);
        float sum = 0;
        for (std::int32_t k = 0; k <= n / 2; ++k) {
            sum += BinLevel(*s, k, true);
        }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_CopyInput)->Arg(64)->Arg(256)->Arg(1024)->Arg(4096)->Arg(16384)->Arg(65536);
BENCHMARK(BM_ComplexFFT)->Arg(64)->Arg(256)->Arg(1024)->Arg(4096)->Arg(16384)->Arg(65536);
BENCHMARK(BM_FFTW)->Arg(64)->Arg(256)->Arg(1024)->Arg(4096)->Arg(16384)->Arg(65536);
BENCHMARK(BM_BlockAnalysis)->Arg(64)->Arg(256)->Arg(1024)->Arg(4096)->Arg(16384)->Arg(65536);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%8s %14s %12s %10s %14s %16s\n", "N", "ComplexFFT us", "FFTW us", "ratio",
                "analysis us", "share of block");
    for (std::int32_t n : kSizes) {
        const std::string arg = "/" + std::to_string(n);
        const double withCopy = reporter.seconds["BM_ComplexFFT" + arg];
        const double ours = withCopy - reporter.seconds["BM_CopyInput" + arg];
        const double fftw = reporter.seconds["BM_FFTW" + arg];
        const double block = reporter.seconds["BM_BlockAnalysis" + arg];
        if (withCopy == 0 || fftw == 0 || block == 0) {
            continue; // filtered out on the command line
        }
        std::printf("%8d %14.2f %12.2f %9.1fx %14.2f %15.4f%%\n", n, ours * 1e6, fftw * 1e6,
                    ours / fftw, block * 1e6, 100.0 * block / (n / 8000.0));
    }
    benchmark::Shutdown();
    return 0;
}
