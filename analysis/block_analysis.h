// Analysis of the completed block into one level per bin.
//
// A pass calls AnalyseBlock once, then BinLevel for k = 0 .. N/2 in order,
// drawing each bin as soon as its level is known.
#pragma once

#include "analysis/analyser_state.h"

#include <cstdint>

// The buffer the device is not filling: BufB while PingPongFlag is 0, BufA
// while it is 1.
const std::int16_t* CompletedBlock(const AnalyserState& s);

// Average (only when subtractAverage), windowed fill of FFTData, and the
// transform in spectrum mode.
void AnalyseBlock(AnalyserState& s, bool subtractAverage, bool spectrumMode);

// The level of bin k: in spectrum mode the dB value of its scaled power,
// floored at 0; in time mode sample k of the completed block divided by 180.
float BinLevel(AnalyserState& s, std::int32_t k, bool spectrumMode);
