// Drawing of one analysed block: the plot's grid, one call per bin for the
// trace and the waterfall mark, and the move to the next waterfall row.
//
// A pass calls DrawGrid once, DrawBin for i = 0 .. N/2 in order, then
// NextWFRow. spectrumMode is the state of the DoFFT check box: checked means
// levels are dB values of the bins, unchecked means they are scaled samples.
#pragma once

#include "analysis/analyser_state.h"
#include "display/picture_box.h"

#include <cstdint>

// Clears display and draws the 10 dB grid (spectrum mode) or the zero line.
void DrawGrid(const AnalyserState& s, PictureBox& display, bool spectrumMode);

// Draws bin i at level: its waterfall mark at row WFRow (spectrum mode only;
// where bins share a pixel of the row, the highest value's colour shows)
// and the trace segment from the previous bin's level; remembers the level.
void DrawBin(AnalyserState& s, PictureBox& display, PictureBox& wfall, std::int32_t i, float level,
             bool spectrumMode);

// Ends the waterfall's row and advances WFRow, wrapping to 0 when it
// reaches wfall's ScaleHeight.
void NextWFRow(AnalyserState& s, PictureBox& wfall);
