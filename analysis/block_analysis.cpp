#include "analysis/block_analysis.h"

#include "analysis/complex_fft.h"

#include <cmath>

namespace {

// The running sum is stored back into the single-precision DCAvg after every
// addition: a single-precision accumulation, which loses low bits once the
// sum passes 2^24. The displayed spectra depend on that exact value.
void ComputeAverage(AnalyserState& s, const std::int16_t* block, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) {
        s.DCAvg = static_cast<float>(static_cast<double>(s.DCAvg) + block[i]);
    }
    s.DCAvg = static_cast<float>(static_cast<double>(s.DCAvg) / n);
}

void FillWindowed(AnalyserState& s, const std::int16_t* block, std::int32_t n) {
    const double average = s.DCAvg;
    for (std::int32_t i = 0; i < n; ++i) {
        s.FFTData[2 * i + 1] = static_cast<float>(s.WindTable[i] * (block[i] - average));
        s.FFTData[2 * i + 2] = 0.0f;
    }
}

} // namespace

const std::int16_t* CompletedBlock(const AnalyserState& s) {
    return s.PingPongFlag == 0 ? s.BufB.data() : s.BufA.data();
}

void AnalyseBlock(AnalyserState& s, bool subtractAverage, bool spectrumMode) {
    const std::int32_t n = s.FFTPoints;
    const std::int16_t* block = CompletedBlock(s);
    s.DCAvg = 0;
    if (subtractAverage) {
        ComputeAverage(s, block, n);
    }
    FillWindowed(s, block, n);
    if (spectrumMode) {
        ComplexFFT(s.FFTData, n);
    }
}

float BinLevel(AnalyserState& s, std::int32_t k, bool spectrumMode) {
    if (!spectrumMode) {
        return static_cast<float>(CompletedBlock(s)[k] / 180.0);
    }
    const double re = s.FFTData[2 * k + 1];
    const double im = s.FFTData[2 * k + 2];
    const double n = s.FFTPoints;
    s.PwrVal = re * re + im * im;
    s.PwrVal = (s.PwrVal / (n * n)) * 65000;
    if (s.PwrVal > 1) {
        return static_cast<float>((10 * std::log(s.PwrVal)) / std::log(10.0));
    }
    return 0.0f;
}
