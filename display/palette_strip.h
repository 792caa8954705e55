// The colour-map strip beside the waterfall, painted as one-unit boxes over
// whatever is there; rows a routine does not reach keep their colours.
#pragma once

#include "analysis/analyser_state.h"
#include "display/picture_box.h"

// All 256 rows from threshold and gain: row d shows the colour the waterfall
// gives a level of d x 100 / 256 dB. Runs after a gain or threshold change.
void DrawPalette(const AnalyserState& s, PictureBox& showPal);

// Rows spaced geometrically by the gain (each next row (previous + 1) x
// gain, the last clamped to 255), threshold ignored. Runs at Start and after
// a change of colour map.
void DrawPaletteSpaced(const AnalyserState& s, PictureBox& showPal);
