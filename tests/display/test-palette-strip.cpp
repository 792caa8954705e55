/*
 * Checks the palette strip. DrawPalette paints every colour row from 0 to 255; DrawPaletteSpaced
 * paints selected rows, all in map pa with the state's gain and threshold. The Strip fixture sets
 * gain and threshold from integer positions and maps strip heights to pixel rows through the
 * strip's ToPixel. Each row b is then a one-unit box from b to b + 1. Tests compare the painted
 * pixel rows, and the colour of each, with LevelColour's output for the expected value.
 */
#include "display/palette_strip.h"

#include "design_surfaces.h"
#include "display/wfall_colours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace {

Colour ColourOf(float value, std::uint8_t pa) {
    Colour colour = -1;
    LevelColour(value, pa, colour);
    return colour;
}

// The strip at its design geometry with the state as after Load.
struct Strip : testing::Test {
    Strip() { MakeShowPal(pal); }

    // Gain is position to the power 0.25, so position 16 gives exactly 2, which a test asserts.
    void SetGainPosition(int position) {
        s->WFGainFactor = static_cast<float>(std::pow(static_cast<double>(position), 0.25));
    }
    // Threshold is (position - 10) x 0.1: position 10 gives 0 and position 1 gives -0.9.
    void SetThresholdPosition(int position) {
        s->WFThreshLevel = static_cast<float>((position - 10) * 0.1);
    }
    // Pixel row of strip height y, by the surface's own mapping.
    int PixelRow(double y) const { return pal.ToPixel(0, static_cast<float>(y)).y(); }

    // Pixel rows that the one-unit boxes at these heights cover.
    std::set<int> RowsOfBoxes(const std::vector<double>& heights) const {
        std::set<int> rows;
        for (double b : heights) {
            // Row b's box spans from PixelRow(b + 1), the higher edge with the smaller y, down to
            // PixelRow(b), clamped to pixel rows 0 to 164.
            for (int y = std::max(PixelRow(b + 1), 0); y <= std::min(PixelRow(b), 164); ++y) {
                rows.insert(y);
            }
        }
        return rows;
    }
    std::set<int> PaintedRows() const {
        std::set<int> rows;
        for (int y = 0; y < pal.Image().height(); ++y) {
            for (int x = 0; x < pal.Image().width(); ++x) {
                // Any non-background pixel marks its row; the set keeps each row once.
                if (pal.PixelAt(x, y) != kShowPalBack) {
                    rows.insert(y);
                }
            }
        }
        return rows;
    }
    // Column 0 stands for the whole row, since the first test shows each box spans the strip.
    Colour RowColour(int y) const { return pal.PixelAt(0, y); }

    // Default member initialisers run before the constructor body, so the state exists before
    // MakeShowPal runs.
    std::unique_ptr<AnalyserState> s = StartedState(1024);
    PictureBox pal;
};

} // namespace

// From the start values both routines must give identical images in each of the three maps; 165
// painted rows means the whole strip.
TEST_F(Strip, AtTheStartValuesBothRoutinesPaintTheSameFullStrip) {
    for (std::uint8_t pa = 0; pa < 3; ++pa) {
        s->pa = pa;
        PictureBox spaced;
        MakeShowPal(spaced);
        DrawPalette(*s, pal);
        DrawPaletteSpaced(*s, spaced);
        EXPECT_EQ(pal.Image(), spaced.Image()) << "map " << int{pa};
        EXPECT_EQ(PaintedRows().size(), 165u);
        for (int y = 0; y < pal.Image().height(); ++y) {
            for (int x = 1; x < pal.Image().width(); ++x) {
                ASSERT_EQ(pal.PixelAt(x, y), RowColour(y)) << "boxes span the strip, row " << y;
            }
        }
        EXPECT_EQ(RowColour(164), ColourOf(0, pa)) << "row 0 at the bottom";
        EXPECT_EQ(RowColour(0), ColourOf(255.0f / 256, pa)) << "row 255 at the top, drawn last";
    }
}

TEST_F(Strip, SpacedRowsAtGainPosition16) {
    SetGainPosition(16);
    ASSERT_EQ(s->WFGainFactor, 2);
    DrawPaletteSpaced(*s, pal);
    // At gain 2 the listed rows follow b to 2b + 2 (0, 2, 6, ..., 254), plus the top row 255.
    const std::vector<double> rows = {0, 2, 6, 14, 30, 62, 126, 254, 255};
    EXPECT_EQ(PaintedRows(), RowsOfBoxes(rows));
    for (double b : {0, 2, 6, 14, 30, 62, 126}) {
        EXPECT_EQ(RowColour(PixelRow(b)), ColourOf(static_cast<float>(2 * b / 256), 0)) << b;
    }
    EXPECT_EQ(RowColour(0), ColourOf(1, 0)) << "2 x 255 / 256 is clamped to 1";
}

TEST_F(Strip, SpacedRowsAtGainPosition20) {
    SetGainPosition(20);
    DrawPaletteSpaced(*s, pal);
    // With gain 20 to the power 0.25, about 2.115, the rows are no longer whole numbers.
    EXPECT_EQ(PaintedRows(), RowsOfBoxes({0, 2.115, 6.587, 16.044, 36.044, 78.339, 167.782, 255}));
}

TEST_F(Strip, MapChangeWithGainRepaintsOnlyTheSpacedRows) {
    // From the grey map to the sine map, which has no grey colour.
    SetGainPosition(16);
    // Map 1 is painted fully, then map 2 only on the spaced rows; the other rows must keep map 1's
    // colours, recognised by equal red, green and blue.
    s->pa = 1;
    DrawPalette(*s, pal);
    const QImage before = pal.Image();
    s->pa = 2;
    DrawPaletteSpaced(*s, pal);
    const std::set<int> spaced = RowsOfBoxes({0, 2, 6, 14, 30, 62, 126, 254, 255});
    ASSERT_LT(spaced.size(), 40u);
    for (int y = 0; y < pal.Image().height(); ++y) {
        const Colour c = RowColour(y);
        const bool grey = RedOf(c) == GreenOf(c) && GreenOf(c) == BlueOf(c);
        if (spaced.contains(y)) {
            EXPECT_FALSE(grey) << "row " << y << " in the new map";
        } else {
            EXPECT_EQ(pal.Image().pixel(0, y), before.pixel(0, y)) << "row " << y << " kept";
            EXPECT_TRUE(grey) << "row " << y << " still in the old map";
        }
    }
}

TEST_F(Strip, LowestThresholdPaintsRowsUpTo230InTheColourOfZero) {
    // Position 1 gives threshold -0.9, and the test expects rows up to 230 in the colour of value
    // 0 in every map.
    SetThresholdPosition(1);
    for (std::uint8_t pa = 0; pa < 3; ++pa) {
        s->pa = pa;
        DrawPalette(*s, pal);
        // Row 231's box, drawn after row 230's, wins the pixel row they share.
        const int top = PixelRow(231);
        for (int y = 0; y < pal.Image().height(); ++y) {
            EXPECT_EQ(RowColour(y) == ColourOf(0, pa), y > top)
                << "row " << y << ", map " << int{pa};
        }
    }
}
