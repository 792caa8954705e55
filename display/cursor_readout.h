// The cursor readout over the plot and the waterfall: the frequency under
// the mouse, its offset from the marker set by a left click, and the level.
//
// Both surfaces are converted with the plot's ScaleWidth. They always share
// the same width (N/2 units), so a position x is the frequency of bin x on
// either.
#pragma once

#include "analysis/analyser_state.h"

#include <string>

// The level reported over the waterfall, which has none of its own.
inline constexpr float kNoLevel = -999.0f;

// Hz under user x: x / ScaleWidth x 8000 / 2, in double, kept as a float.
float CursorFrequency(float x, float displayScaleWidth);

// A press of the left button (button code 1) moves the marker to x; other
// buttons leave it. The caption is not refreshed by a press.
void PressMarker(AnalyserState& state, int button, float x, float displayScaleWidth);

// A move over the plot: frequency, and the level (BaseY - y) / DBScale.
void TrackPlotCursor(AnalyserState& state, float x, float y, float displayScaleWidth);

// A move over the waterfall: frequency, and kNoLevel.
void TrackWaterfallCursor(AnalyserState& state, float x, float displayScaleWidth);

// "####0.0Hz  " of CsrFreq, "(", "####0.0Hz  " of CsrFreq - MarkerFreq, ")",
// "#####.#dB" of CsrLevel.
std::string ReadoutCaption(const AnalyserState& state);
