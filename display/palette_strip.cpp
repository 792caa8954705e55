/*
 * Paints the strip's rows through LevelColour, the colour map the waterfall uses, with the state's
 * pa. DrawPalette steps the level evenly over rows 0 to 255, while DrawPaletteSpaced steps the
 * rows themselves by the gain.
 */
#include "display/palette_strip.h"

#include "display/wfall_colours.h"

namespace {

void PaintRow(PictureBox& showPal, float row, float value, std::uint8_t pa) {
    Colour colour = 0;
    LevelColour(value, pa, colour);
    // A box from row to row + 1 across the full width covers one unit of height.
    showPal.LineBox(0, row, showPal.ScaleWidth(), static_cast<float>(static_cast<double>(row) + 1),
                    colour);
}

} // namespace

void DrawPalette(const AnalyserState& s, PictureBox& showPal) {
    for (int d = 0; d <= 255; ++d) {
        const auto value = static_cast<float>(static_cast<double>(s.WFThreshLevel) +
                                              static_cast<double>(s.WFGainFactor) * d / 256);
        PaintRow(showPal, static_cast<float>(d), value, s.pa);
    }
}

void DrawPaletteSpaced(const AnalyserState& s, PictureBox& showPal) {
    float b = 0;
    while (b <= 255) {
        // With a gain of 2, the rows painted are 0, 2, 6, 14, 30, 62, 126 and 254, and then 510 is
        // clamped to 255 before the loop ends at 256.
        b = static_cast<float>(static_cast<double>(b) * s.WFGainFactor);
        if (b > 255) {
            b = 255;
        }
        const auto value = static_cast<float>(static_cast<double>(s.WFGainFactor) * b / 256);
        PaintRow(showPal, b, value, s.pa);
        b = static_cast<float>(static_cast<double>(b) + 1);
    }
}
