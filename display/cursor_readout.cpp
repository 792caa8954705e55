/*
 * Turns mouse positions over the plot and the waterfall into the state's cursor frequency, level
 * and marker, and builds the readout caption from them. All three mouse handlers go through
 * CursorFrequency, so the marker and the cursor are measured alike and the caption's offset is
 * their plain difference.
 */
#include "display/cursor_readout.h"

#include "display/digit_pattern.h"

namespace {

constexpr double kSampleRate = 8000.0;
constexpr int kLeftButton = 1;

} // namespace

// With x = 256 on a ScaleWidth of 512, 256 / 512 x 4000 gives 2000 Hz.
float CursorFrequency(float x, float displayScaleWidth) {
    return static_cast<float>(static_cast<double>(x) / displayScaleWidth * kSampleRate / 2);
}

void PressMarker(AnalyserState& state, int button, float x, float displayScaleWidth) {
    if (button == kLeftButton) {
        state.MarkerFreq = CursorFrequency(x, displayScaleWidth);
    }
}

void TrackPlotCursor(AnalyserState& state, float x, float y, float displayScaleWidth) {
    state.CsrFreq = CursorFrequency(x, displayScaleWidth);
    // With BaseY 273 and DBScale 2.73, y = 0 reads as 100 dB.
    state.CsrLevel = static_cast<float>((static_cast<double>(state.BaseY) - y) / state.DBScale);
}

void TrackWaterfallCursor(AnalyserState& state, float x, float displayScaleWidth) {
    state.CsrFreq = CursorFrequency(x, displayScaleWidth);
    state.CsrLevel = kNoLevel;
}

std::string ReadoutCaption(const AnalyserState& state) {
    // The difference is taken in double, so the offset is not rounded to float before it is
    // formatted.
    const double offset = static_cast<double>(state.CsrFreq) - state.MarkerFreq;
    return FormatDigitPattern(state.CsrFreq, "####0.0Hz  ") + "(" +
           FormatDigitPattern(offset, "####0.0Hz  ") + ")" +
           FormatDigitPattern(state.CsrLevel, "#####.#dB");
}
