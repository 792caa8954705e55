#include "display/frame_drawing.h"

#include "display/wfall_colours.h"

namespace {

constexpr Colour kGridColour = 9474192;     // grey 144
constexpr Colour kZeroLineColour = 8421504; // grey 128
constexpr Colour kTraceColour = 0;

// Above this size a bin is narrower than a pixel on either surface, so marks
// shrink to points and the trace to plain lines.
constexpr std::int32_t kLargestBoxedSize = 512;

// The plot's y for a spectrum level. The 60 is in plot units: a level sits
// 60 units below the grid line of the same number.
float SpectrumY(const AnalyserState& s, float level) {
    return static_cast<float>(60 + static_cast<double>(s.BaseY) -
                              static_cast<double>(level) * s.DBScale);
}

float TimeY(const AnalyserState& s, float level) {
    return static_cast<float>(static_cast<double>(s.BaseY) / 2 - level);
}

void DrawSpectrumBin(AnalyserState& s, PictureBox& display, PictureBox& wfall, std::int32_t i,
                     float level) {
    float value = static_cast<float>(static_cast<double>(s.WFThreshLevel) +
                                     static_cast<double>(s.WFGainFactor) * level / 100);
    Colour colour = 0;
    LevelColour(value, s.pa, colour);

    const bool boxed = s.FFTPoints <= kLargestBoxedSize;
    const auto row = static_cast<float>(s.WFRow);
    if (boxed) {
        wfall.Line(static_cast<float>(i - 0.5), row, static_cast<float>(i + 0.5), row, colour);
    } else {
        // Several bins share a pixel from here on (64 at N = 65536): the
        // pixel shows the bin of the highest value, not the last one drawn,
        // so that a narrow peak keeps its colour.
        wfall.PSetHighest(static_cast<float>(i), row, value, colour);
    }

    const auto x1 = static_cast<float>(i - 1);
    const auto x2 = static_cast<float>(i);
    const float y1 = SpectrumY(s, s.PrevLevel);
    const float y2 = SpectrumY(s, level);
    if (boxed) {
        display.LineBox(x1, y1, x2, y2, kTraceColour);
    } else {
        display.Line(x1, y1, x2, y2, kTraceColour);
    }
}

} // namespace

void DrawGrid(const AnalyserState& s, PictureBox& display, bool spectrumMode) {
    // The grid is the same every pass until the mode, the base line or the
    // plot's scale changes: the plot keeps it and puts it back over what
    // the last pass drew.
    const PictureBox::BackdropKey key{spectrumMode ? 1.0f : 0.0f, s.BaseY, s.DBScale};
    if (display.RestoreBackdrop(key)) {
        return;
    }
    display.Cls();
    const float right = display.ScaleWidth();
    if (spectrumMode) {
        for (float g = 0; g <= 100; g = static_cast<float>(static_cast<double>(g) + 10)) {
            const auto y = static_cast<float>(static_cast<double>(s.BaseY) -
                                              static_cast<double>(g) * s.DBScale);
            display.Line(0, y, right, y, kGridColour);
        }
    } else {
        const float y = TimeY(s, 0);
        display.Line(0, y, right, y, kZeroLineColour);
    }
    display.KeepBackdrop(key);
}

void DrawBin(AnalyserState& s, PictureBox& display, PictureBox& wfall, std::int32_t i, float level,
             bool spectrumMode) {
    if (spectrumMode) {
        DrawSpectrumBin(s, display, wfall, i, level);
    } else {
        display.Line(static_cast<float>(i - 1), TimeY(s, s.PrevLevel), static_cast<float>(i),
                     TimeY(s, level), kTraceColour);
    }
    s.PrevLevel = level;
}

void NextWFRow(AnalyserState& s, PictureBox& wfall) {
    wfall.EndRow();
    s.WFRow = s.WFRow + 1;
    // Equality with the whole number ScaleHeight holds: WFRow only ever
    // grows by one from 0, so it meets the height before passing it.
    if (static_cast<double>(s.WFRow) == wfall.ScaleHeight()) {
        s.WFRow = 0;
    }
}
