/*
 * Checks the drawing of one analyser pass: DrawGrid on the plot, DrawBin once per bin on both plot
 * and waterfall, then NextWFRow to move the waterfall row. The Frame fixture builds the started
 * state and both surfaces for a chosen FFT size. It maps plot and waterfall coordinates through
 * each surface's own ToPixel, so expectations follow the surfaces' scaling rather than fixed
 * pixels. Pixels are gathered by colour, or by difference from the background, and compared as
 * ordered sets of (column, row) pairs. Cases cover both grid modes, box and line traces by size,
 * waterfall marks and colours, the PrevLevel carried between passes, and the row wrap.
 */
#include "display/frame_drawing.h"

#include "design_surfaces.h"
#include "display/wfall_colours.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <vector>

namespace {

// Exact colour values expected for grid lines, the time-mode zero line and the trace.
constexpr Colour kGrid = 9474192;
constexpr Colour kZeroLine = 8421504;
constexpr Colour kBlack = 0;

// A plot and a waterfall at the design geometry with the state after Start.
struct Frame : testing::Test {
    // Must run first in each test or case: it replaces s and remakes both surfaces, so looping
    // cases never share state.
    void SetUpFor(std::int32_t n) {
        s = StartedState(n);
        MakeDisplay(display, n);
        MakeWfall(wfall, n);
    }
    // One whole pass over N/2 + 1 bins whose levels come from levelOf.
    void Pass(bool spectrumMode, const std::function<float(std::int32_t)>& levelOf) {
        // Grid first so the bins draw over it; bins run from 0 to N/2 inclusive, N/2 + 1 in all,
        // and NextWFRow follows once after the last bin.
        DrawGrid(*s, display, spectrumMode);
        for (std::int32_t i = 0; i <= s->FFTPoints / 2; ++i) {
            DrawBin(*s, display, wfall, i, levelOf(i), spectrumMode);
        }
        NextWFRow(*s, wfall);
    }
    // Pixel row and column of plot positions, by the surface's own mapping.
    int DisplayRow(double y) const { return display.ToPixel(0, static_cast<float>(y)).y(); }
    int DisplayColumn(double x) const { return display.ToPixel(static_cast<float>(x), 0).x(); }
    int WfallRow(std::int32_t row) const { return wfall.ToPixel(0, static_cast<float>(row)).y(); }
    // Mirrors the plot's spectrum mapping, y = 60 + BaseY - level x DBScale, so higher levels get
    // smaller y; level 0 gives 60 + BaseY, which a later test expects below the last pixel row.
    double SpectrumY(float level) const {
        return 60 + static_cast<double>(s->BaseY) - static_cast<double>(level) * s->DBScale;
    }
    // Grid line g dB sits at BaseY - g x DBScale; the grid test expects g = 100 on pixel row 0 and
    // g = 0 on row 268.
    double GridY(int g) const {
        return static_cast<double>(s->BaseY) - g * static_cast<double>(s->DBScale);
    }

    // Owned here and re-created by every SetUpFor call.
    std::unique_ptr<AnalyserState> s;
    PictureBox display;
    PictureBox wfall;
};

// Pixels of one colour, as (column, row) pairs.
std::set<std::pair<int, int>> PixelsOf(const PictureBox& box, Colour colour) {
    // Scans every pixel; the set keeps pairs ordered and unique, so it compares directly with
    // built outlines.
    std::set<std::pair<int, int>> found;
    for (int y = 0; y < box.Image().height(); ++y) {
        for (int x = 0; x < box.Image().width(); ++x) {
            if (box.PixelAt(x, y) == colour) {
                found.insert({x, y});
            }
        }
    }
    return found;
}

// Collapses pixels to their rows, used to show one pixel per row or marks confined to one row.
std::set<int> RowsOf(const std::set<std::pair<int, int>>& pixels) {
    std::set<int> rows;
    for (const auto& p : pixels) {
        rows.insert(p.second);
    }
    return rows;
}

// Rows of the image that differ from the background anywhere.
std::set<int> ChangedRows(const PictureBox& box) {
    // Breaks at the first differing pixel, since only whether a row changed matters.
    std::set<int> rows;
    for (int y = 0; y < box.Image().height(); ++y) {
        for (int x = 0; x < box.Image().width(); ++x) {
            if (box.PixelAt(x, y) != box.BackColour()) {
                rows.insert(y);
                break;
            }
        }
    }
    return rows;
}

Colour ColourOf(float value, std::uint8_t pa) {
    // -1 is only a starting value; the result is whatever LevelColour writes into colour.
    Colour colour = -1;
    LevelColour(value, pa, colour);
    return colour;
}

} // namespace

// The planted pixel stands for the previous trace; the background count, 508 x 269 less the grid,
// shows DrawGrid cleared it. Eleven distinct rows also require that no two 10 dB lines share a
// pixel row.
TEST_F(Frame, SpectrumGridIsElevenFullRowsOfGrey) {
    SetUpFor(1024);
    display.PSet(100, 100, kBlack); // the last pass's trace
    DrawGrid(*s, display, true);
    std::set<int> expected;
    for (int g = 0; g <= 100; g += 10) {
        expected.insert(DisplayRow(GridY(g)));
    }
    ASSERT_EQ(expected.size(), 11u);
    EXPECT_EQ(*expected.begin(), 0) << "100 dB on the top row";
    EXPECT_EQ(*expected.rbegin(), 268) << "0 dB on the bottom row";
    const auto grid = PixelsOf(display, kGrid);
    EXPECT_EQ(RowsOf(grid), expected);
    EXPECT_EQ(grid.size(), 11u * 508) << "each line spans the full width";
    EXPECT_EQ(PixelsOf(display, kDisplayBack).size(), 508u * 269 - grid.size());
}

// In time mode the only line is at plot height 136.5, one full-width row; every other pixel is
// background.
TEST_F(Frame, TimeGridIsTheZeroLineOnly) {
    SetUpFor(1024);
    DrawGrid(*s, display, false);
    const auto line = PixelsOf(display, kZeroLine);
    EXPECT_EQ(RowsOf(line), std::set<int>{DisplayRow(136.5)});
    EXPECT_EQ(line.size(), 508u);
    EXPECT_EQ(PixelsOf(display, kDisplayBack).size(), 508u * 269 - 508);
}

// DrawGrid is given only the plot, and the waterfall pixel planted before it must survive.
TEST_F(Frame, GridLeavesTheWaterfallAlone) {
    SetUpFor(1024);
    wfall.PSet(5, 5, MakeColour(0, 255, 0));
    DrawGrid(*s, display, true);
    EXPECT_EQ(PixelsOf(wfall, MakeColour(0, 255, 0)).size(), 1u);
}

// Up to N = 512 a bin's segment is the outline of the box between the two
// levels, whichever of them is higher.
TEST_F(Frame, SmallSizesDrawTheTraceAsBoxes) {
    struct Case {
        std::int32_t n;
        float prev, level;
    };
    // Both orders of prev and level at 512, plus a smaller size, so the outline is checked
    // whichever end is higher.
    const Case cases[] = {{512, 100, 50}, {512, 50, 100}, {64, 90, 30}};
    for (const Case& c : cases) {
        SetUpFor(c.n);
        DrawGrid(*s, display, true);
        s->PrevLevel = c.prev;
        DrawBin(*s, display, wfall, 10, c.level, true);
        const int left = DisplayColumn(9);
        const int right = DisplayColumn(10);
        // The higher level is the top edge, because higher levels map to smaller y.
        const int top = DisplayRow(SpectrumY(std::max(c.prev, c.level)));
        const int bottom = DisplayRow(SpectrumY(std::min(c.prev, c.level)));
        std::set<std::pair<int, int>> outline;
        for (int x = left; x <= right; ++x) {
            outline.insert({x, top});
            outline.insert({x, bottom});
        }
        for (int y = top; y <= bottom; ++y) {
            outline.insert({left, y});
            outline.insert({right, y});
        }
        EXPECT_EQ(PixelsOf(display, kBlack), outline) << c.n << " " << c.prev << " " << c.level;
        // DrawBin stores the level it drew, so the next bin's segment starts there.
        EXPECT_EQ(s->PrevLevel, c.level);
    }
}

TEST_F(Frame, LargeSizesAndTimeModeDrawPlainLines) {
    struct Case {
        std::int32_t n;
        bool spectrumMode;
    };
    // 1024 and 65536 draw plain lines in spectrum mode, and time mode does even at 64; time mode
    // plots y = 136.5 - level.
    for (const Case c : {Case{1024, true}, Case{65536, true}, Case{64, false}}) {
        SetUpFor(c.n);
        DrawGrid(*s, display, c.spectrumMode);
        s->PrevLevel = 100;
        DrawBin(*s, display, wfall, 10, 30, c.spectrumMode);
        const double y1 = c.spectrumMode ? SpectrumY(100) : 136.5 - 100;
        const double y2 = c.spectrumMode ? SpectrumY(30) : 136.5 - 30;
        const auto black = PixelsOf(display, kBlack);
        // A steep line: one pixel on each row between the ends.
        const int rows = DisplayRow(y2) - DisplayRow(y1) + 1;
        // More than 50 rows makes the line steep enough that one pixel per row tells it apart from
        // a box or a thick line.
        EXPECT_GT(rows, 50);
        EXPECT_EQ(black.size(), static_cast<std::size_t>(rows)) << c.n;
        EXPECT_EQ(RowsOf(black).size(), static_cast<std::size_t>(rows)) << c.n;
        EXPECT_TRUE(black.contains({DisplayColumn(9), DisplayRow(y1)})) << c.n;
        EXPECT_TRUE(black.contains({DisplayColumn(10), DisplayRow(y2)})) << c.n;
    }
}

TEST_F(Frame, WaterfallMarkIsAUnitWideLineUpTo512AndAPointAbove) {
    struct Case {
        std::int32_t n;
        float from, to; // the mark's extent in bins
    };
    // Up to 512 the mark runs from half a bin left to half a bin right (9.5 to 10.5 for bin 10);
    // above 512 it is the bin's single point.
    for (const Case c : {Case{512, 9.5f, 10.5f}, Case{64, 9.5f, 10.5f}, Case{1024, 10, 10}}) {
        SetUpFor(c.n);
        s->WFRow = 40;
        DrawBin(*s, display, wfall, 10, 50, true); // value 0.5: green in map 0
        std::set<std::pair<int, int>> expected;
        const int row = WfallRow(40);
        for (int x = wfall.ToPixel(c.from, 40).x(); x <= wfall.ToPixel(c.to, 40).x(); ++x) {
            expected.insert({x, row});
        }
        EXPECT_EQ(PixelsOf(wfall, MakeColour(0, 255, 0)), expected) << c.n;
        // Only the pixel row of waterfall row 40 may change, so the mark has no height.
        EXPECT_EQ(ChangedRows(wfall), std::set<int>{row}) << c.n;
    }
}

TEST_F(Frame, WaterfallColourFollowsGainThresholdAndMap) {
    SetUpFor(1024);
    s->WFGainFactor = 2;
    s->WFThreshLevel = -0.3f;
    s->pa = 1;
    s->WFRow = 7;
    DrawBin(*s, display, wfall, 100, 40, true); // v = -0.3 + 2 x 40 / 100 = 0.5
    // The expected colour comes straight from LevelColour with value 0.5 and map 1, so this checks
    // the value DrawBin derives.
    EXPECT_EQ(wfall.PixelAt(wfall.ToPixel(100, 7).x(), WfallRow(7)), ColourOf(0.5f, 1));
}

TEST_F(Frame, FirstSegmentOfAPassStartsAtTheLastLevelOfThePassBefore) {
    // Boxes: the segment from x = -1 to 0 shows as its right side on column 0.
    SetUpFor(64);
    // At N = 64 the last bin is 32, set to 90, so the next pass's bin 0 segment starts from 90 at
    // x = -1. With boxes, only its right side on column 0 falls inside the plot.
    Pass(true, [](std::int32_t i) { return i == 32 ? 90.0f : 100.0f; });
    DrawGrid(*s, display, true);
    DrawBin(*s, display, wfall, 0, 50, true);
    std::set<std::pair<int, int>> column0;
    for (int y = DisplayRow(SpectrumY(90)); y <= DisplayRow(SpectrumY(50)); ++y) {
        column0.insert({0, y});
    }
    EXPECT_EQ(PixelsOf(display, kBlack), column0);
}

TEST_F(Frame, FirstPlainSegmentIsClippedAtTheLeftEdge) {
    // A plain line from x = -1: only its half on column 0 shows, reaching
    // from the middle of its rise down to the level of bin 0.
    SetUpFor(1024);
    // At 1024 the last bin is 512; the plain line from x = -1 to 0 is clipped, leaving its half on
    // column 0.
    Pass(true, [](std::int32_t i) { return i == 512 ? 90.0f : 100.0f; });
    DrawGrid(*s, display, true);
    DrawBin(*s, display, wfall, 0, 50, true);
    const auto black = PixelsOf(display, kBlack);
    const int from = DisplayRow(SpectrumY(90));
    const int to = DisplayRow(SpectrumY(50));
    ASSERT_FALSE(black.empty());
    for (const auto& p : black) {
        EXPECT_EQ(p.first, 0);
    }
    EXPECT_EQ(*RowsOf(black).rbegin(), to);
    // The tolerance of one row allows for the midpoint's rounding in integer division.
    EXPECT_NEAR(*RowsOf(black).begin(), (from + to) / 2, 1) << "rows " << from << " .. " << to;
    EXPECT_EQ(RowsOf(black).size(), black.size()) << "one pixel a row";
}

TEST_F(Frame, PassDrawsTheWaterfallRowAtWFRowAndAdvancesIt) {
    struct Case {
        std::int32_t startRow, endRow;
    };
    // 167 to 0 shows the row wrapping after the last row of the 168-unit waterfall.
    for (const Case c : {Case{0, 1}, Case{100, 101}, Case{167, 0}}) {
        SetUpFor(1024);
        s->WFRow = c.startRow;
        Pass(true, [](std::int32_t i) { return static_cast<float>(i % 100); });
        EXPECT_EQ(ChangedRows(wfall), std::set<int>{WfallRow(c.startRow)}) << c.startRow;
        EXPECT_EQ(s->WFRow, c.endRow);
    }
}

TEST_F(Frame, TimeModeDrawsNoWaterfallRowButAdvances) {
    SetUpFor(256);
    s->WFRow = 167;
    // Even with no waterfall pixel drawn, time mode still moves WFRow, here wrapping 167 to 0.
    Pass(false, [](std::int32_t i) { return static_cast<float>(i % 50 - 25); });
    EXPECT_TRUE(ChangedRows(wfall).empty());
    EXPECT_EQ(s->WFRow, 0);
    EXPECT_FALSE(PixelsOf(display, kBlack).empty());
}

TEST_F(Frame, NextRowWrapsOnlyWhenItMeetsTheScaleHeight) {
    struct Case {
        float scaleHeight;
        std::int32_t from, to;
    };
    // The cases expect a wrap only when the next row equals the scale height: 167 + 1 = 168 and 99
    // + 1 = 100 wrap, but 62 does not equal 61.194 and is kept.
    const Case cases[] = {
        {168, 0, 1}, {168, 166, 167}, {168, 167, 0}, {100, 99, 0}, {61.194f, 61, 62},
    };
    for (const Case& c : cases) {
        SetUpFor(1024);
        wfall.SetScaleHeight(c.scaleHeight);
        s->WFRow = c.from;
        NextWFRow(*s, wfall);
        EXPECT_EQ(s->WFRow, c.to) << c.scaleHeight << " " << c.from;
    }
}

TEST_F(Frame, LevelZeroIsBelowThePlotButColoursTheWaterfall) {
    SetUpFor(1024);
    // With threshold 0.5 and level 0 the waterfall value is 0.5 + gain x 0 / 100 = 0.5, so the
    // whole row is coloured though the trace lies off the plot.
    s->WFThreshLevel = 0.5f;
    s->WFRow = 3;
    Pass(true, [](std::int32_t) { return 0.0f; });
    EXPECT_GT(DisplayRow(SpectrumY(0)), 268) << "y = 333 lies below the bottom edge";
    EXPECT_TRUE(PixelsOf(display, kBlack).empty());
    const auto marks = PixelsOf(wfall, ColourOf(0.5f, 0));
    // 509 pixels is the waterfall's full pixel width.
    EXPECT_EQ(marks.size(), 509u) << "the whole row";
    EXPECT_EQ(RowsOf(marks), std::set<int>{WfallRow(3)});
}

// Above N = 512 several bins share a pixel of the waterfall's row; the pixel
// shows the colour of the highest value among them, whichever bin is drawn
// last.
TEST_F(Frame, SharedWaterfallPixelShowsItsHighestBinInEitherOrder) {
    struct Case {
        float first, second; // levels of bins 1000 and 1001
    };
    // Both orders, so the kept colour cannot depend on drawing order; the higher level 80 gives
    // value 0.8.
    for (const Case c : {Case{80, 20}, Case{20, 80}}) {
        SetUpFor(65536);
        s->WFRow = 42;
        // Precondition: at 65536, bins 1000 and 1001 share one waterfall pixel.
        ASSERT_EQ(wfall.ToPixel(1000, 42), wfall.ToPixel(1001, 42));
        DrawBin(*s, display, wfall, 1000, c.first, true);
        DrawBin(*s, display, wfall, 1001, c.second, true);
        const QPoint p = wfall.ToPixel(1000, 42);
        EXPECT_EQ(wfall.PixelAt(p.x(), p.y()), ColourOf(0.8f, 0)) << c.first << " first";
        EXPECT_EQ(ChangedRows(wfall), std::set<int>{p.y()});

        // The next row starts afresh, also where it shares a pixel row with
        // this one (rows 42 and 43 both land on pixel row 41).
        NextWFRow(*s, wfall);
        ASSERT_EQ(WfallRow(43), p.y());
        // A lower level on the new row must replace the 0.8 colour, so the highest-value rule
        // holds within one waterfall row only.
        DrawBin(*s, display, wfall, 1000, 20, true);
        EXPECT_EQ(wfall.PixelAt(p.x(), p.y()), ColourOf(0.2f, 0));
    }
}

// The marks of both kinds: one-unit lines and points.
TEST_F(Frame, AFullTurnOfRowsPaintsEveryPixelRowOfTheWaterfall) {
    // 64 draws one-unit lines and 1024 draws points; after 168 passes WFRow is back at 0, and the
    // 168 rows land on 164 pixel rows, each fully painted.
    for (const std::int32_t n : {64, 1024}) {
        SetUpFor(n);
        for (int row = 0; row < 168; ++row) {
            Pass(true, [](std::int32_t) { return 50.0f; });
        }
        EXPECT_EQ(s->WFRow, 0);
        const auto marks = PixelsOf(wfall, ColourOf(0.5f, 0));
        EXPECT_EQ(RowsOf(marks).size(), 164u) << n;
        EXPECT_EQ(marks.size(), 509u * 164) << n << ": every pixel";
    }
}
