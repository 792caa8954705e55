// The three picture boxes at their design geometry at 96 dpi, with the plot
// values that Start sets there, for tests that look at drawn pixels.
#pragma once

#include "analysis/analyser_state.h"
#include "display/picture_box.h"

#include <cstdint>
#include <memory>

inline constexpr Colour kDisplayBack = MakeColour(192, 255, 255);
inline constexpr Colour kWfallBack = 0;
// Not a colour that any map produces, so every row a palette routine paints
// shows against it.
inline constexpr Colour kShowPalBack = MakeColour(1, 2, 3);

// Outer 512 x 273, N/2 units across, 273.374 down.
inline void MakeDisplay(PictureBox& box, std::int32_t n) {
    box.SetBackColour(kDisplayBack);
    box.SetOuterGeometry(32, 8, 512, 273);
    box.SetScale(0, 0, static_cast<float>(n / 2), 273.374f);
}

// Outer 513 x 168, N/2 units across, 168 down (its height, set at load),
// rows as bands.
inline void MakeWfall(PictureBox& box, std::int32_t n) {
    box.SetBackColour(kWfallBack);
    box.SetOuterGeometry(32, 320, 513, 168);
    box.SetScale(0, 0, static_cast<float>(n / 2), 168);
    box.SetRowBands(true);
}

// Outer 17 x 169, y = 255 at the top edge and 0 at the bottom edge.
inline void MakeShowPal(PictureBox& box) {
    box.SetBackColour(kShowPalBack);
    box.SetOuterGeometry(8, 320, 17, 169);
    box.SetScale(0, 255, 6.538f, -255);
}

// The state record (about 1 MB, so on the heap) as after Load and Start at
// 96 dpi: gain 1, threshold 0, map 0, BaseY 273, DBScale 2.73.
inline std::unique_ptr<AnalyserState> StartedState(std::int32_t n) {
    auto s = std::make_unique<AnalyserState>();
    s->FFTPoints = n;
    s->WFGainFactor = 1;
    s->WFThreshLevel = 0;
    s->pa = 0;
    s->BaseY = 273;
    s->DBScale = 2.73f;
    return s;
}
