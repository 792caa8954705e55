#include "display/cursor_readout.h"

#include "tests/analysis/state_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// N = 1024: both surfaces are 512 units across; the plot's base line and
// scale are those Start sets on the design-size plot (273 pixels high).
constexpr float kWidth = 512;
constexpr float kBaseY = 273;
constexpr float kDBScale = static_cast<float>(273 / 100.0);
constexpr int kLeft = 1;
constexpr int kRight = 2;
constexpr int kMiddle = 4;

struct Readout : testing::Test {
    Readout() {
        state->BaseY = kBaseY;
        state->DBScale = kDBScale;
    }
    // The y at which the plot shows a level of `db`.
    static float YOfLevel(double db) { return static_cast<float>(kBaseY - db * kDBScale); }

    std::string MoveOverPlot(float x, float y) {
        TrackPlotCursor(*state, x, y, kWidth);
        return ReadoutCaption(*state);
    }
    std::string MoveOverWaterfall(float x) {
        TrackWaterfallCursor(*state, x, kWidth);
        return ReadoutCaption(*state);
    }
    std::string LevelPart(float y) {
        const std::string caption = MoveOverPlot(100, y);
        return caption.substr(caption.find(')') + 1);
    }

    std::unique_ptr<AnalyserState> state = NewState(1024);
};

} // namespace

TEST_F(Readout, LeftPressSetsTheMarkerThenAMoveShowsFrequencyOffsetAndLevel) {
    PressMarker(*state, kLeft, 64, kWidth);
    EXPECT_EQ(state->MarkerFreq, 500.0f);
    EXPECT_EQ(MoveOverPlot(128, YOfLevel(45.67)), "1000.0Hz  (500.0Hz  )45.7dB");
    EXPECT_EQ(state->CsrFreq, 1000.0f);
    EXPECT_NEAR(state->CsrLevel, 45.67f, 1e-4);
}

TEST_F(Readout, OverTheWaterfallTheLevelIsMinus999) {
    PressMarker(*state, kLeft, 64, kWidth);
    EXPECT_EQ(MoveOverWaterfall(128), "1000.0Hz  (500.0Hz  )-999.dB");
    EXPECT_EQ(state->CsrLevel, -999.0f);
}

TEST_F(Readout, BeforeAnyLeftPressTheOffsetIsTheFrequency) {
    EXPECT_EQ(MoveOverWaterfall(128), "1000.0Hz  (1000.0Hz  )-999.dB");
    EXPECT_EQ(MoveOverWaterfall(0), "0.0Hz  (0.0Hz  )-999.dB");
}

TEST_F(Readout, CursorLeftOfTheMarkerGivesANegativeOffset) {
    PressMarker(*state, kLeft, 64, kWidth);
    EXPECT_EQ(MoveOverWaterfall(32), "250.0Hz  (-250.0Hz  )-999.dB");
}

TEST_F(Readout, OnlyTheLeftButtonMovesTheMarker) {
    PressMarker(*state, kLeft, 64, kWidth);
    for (int button : {kRight, kMiddle, 0}) {
        PressMarker(*state, button, 256, kWidth);
        EXPECT_EQ(state->MarkerFreq, 500.0f) << "button " << button;
    }
    PressMarker(*state, kLeft, 256, kWidth);
    EXPECT_EQ(state->MarkerFreq, 2000.0f);
}

TEST_F(Readout, APressDoesNotTouchTheCursorFields) {
    MoveOverPlot(128, 0);
    PressMarker(*state, kLeft, 300, kWidth);
    EXPECT_EQ(state->CsrFreq, 1000.0f);
    EXPECT_NEAR(state->CsrLevel, 100.0f, 1e-4);
}

TEST_F(Readout, LevelPartAtBaseLineTopGridAndTrace) {
    struct Case {
        float y;
        const char* level;
    };
    const Case cases[] = {
        {kBaseY, ".dB"}, // the base line is 0 dB
        {0, "100.dB"},   // the top edge
        {YOfLevel(10), "10.dB"},
        {YOfLevel(50), "50.dB"},
        {YOfLevel(90), "90.dB"},
        // The trace is drawn 60 units below the grid: a trace point at 40 dB
        // reads 40 - 60 / 2.73 = 18.02 dB, one at 80 dB reads 58.02 dB.
        {YOfLevel(40) + 60, "18.dB"},
        {YOfLevel(80) + 60, "58.dB"},
        {kBaseY + 0.1f, "-.dB"}, // just under the base line
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LevelPart(c.y), c.level) << "y = " << c.y;
    }
}

TEST_F(Readout, BeforeStartTheBaseLineIsZeroSoLevelsAreNegative) {
    state->BaseY = 0;
    EXPECT_EQ(LevelPart(100), "-36.6dB"); // -100 / 2.73
    EXPECT_EQ(LevelPart(27.3f), "-10.dB");
    EXPECT_EQ(LevelPart(0), ".dB");
}

TEST_F(Readout, FrequencyFollowsTheTransformSize) {
    struct Case {
        float x, scaleWidth, hz;
    };
    const Case cases[] = {
        {16, 32, 2000},          // N = 64
        {32, 32, 4000},          // right edge at N = 64
        {1, 32768, 0.12207031f}, // one bin at N = 65536: 8000 / 65536
        {4096, 4096, 4000},      // the design width before Load
        {-2, 512, -15.625f},     // left of the plot
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(CursorFrequency(c.x, c.scaleWidth), c.hz) << c.x << " of " << c.scaleWidth;
    }
}
