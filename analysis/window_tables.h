// Builders of the window table: each fills WindTable entries 0 .. N-1 for
// the N in FFTPoints at the moment of the call and leaves the rest alone.
#pragma once

#include "analysis/analyser_state.h"

void WindNone(AnalyserState& s);
void WindHamming(AnalyserState& s);
void WindHanning(AnalyserState& s);
void WindBlackHarris(AnalyserState& s);

// The window list's order: 0 None, 1 Hamming, 2 Hanning, 3 BlackHarris.
// Any other index (no entry selected) builds nothing.
void BuildWindowByIndex(AnalyserState& s, int listIndex);
