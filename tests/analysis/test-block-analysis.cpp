/*
 * Checks the block analysis against worked values. Each test puts a state on the heap, builds a
 * window table and fills the completed ping-pong buffer. It then runs AnalyseBlock and reads bins
 * 0 to N/2 through BinLevel. The cases cover a zero block, a constant block with and without the
 * average removed, the single-precision running sum of the average, the time trace of raw samples,
 * the choice of buffer by PingPongFlag, and a tone landing in its bin.
 */
#include "analysis/block_analysis.h"
#include "analysis/window_tables.h"
#include "state_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Levels of a whole pass: bins 0 .. N/2 in order, as the run loop asks for them.
std::vector<float> Levels(AnalyserState& s, bool subtractAverage, bool spectrumMode) {
    // The pass is analysed once, then every bin is read in ascending order with bin N/2 included,
    // so N/2 + 1 levels come back (33 for N = 64).
    AnalyseBlock(s, subtractAverage, spectrumMode);
    std::vector<float> levels;
    for (std::int32_t k = 0; k <= s.FFTPoints / 2; ++k) {
        levels.push_back(BinLevel(s, k, spectrumMode));
    }
    return levels;
}

// Fill the completed block (BufB while PingPongFlag is 0).
void FillCompleted(AnalyserState& s, std::int16_t value) {
    // With PingPongFlag 0, BufB holds the completed block and BufA is the queued one; with 1 the
    // roles swap.
    std::int16_t* block = s.PingPongFlag == 0 ? s.BufB.data() : s.BufA.data();
    std::fill(block, block + s.FFTPoints, value);
}

} // namespace

// An all-zero block must give exactly 0 in every bin, whether or not the average is subtracted.
TEST(BlockAnalysis, ZeroBlockGivesFloorWithAndWithoutAverage) {
    for (bool subtract : {false, true}) {
        auto s = NewState(1024);
        WindHamming(*s);
        for (float level : Levels(*s, subtract, true)) {
            ASSERT_EQ(level, 0.0f);
        }
    }
}

// WindNone makes every table entry 0.5. Without subtraction the constant 2 puts all its level in
// bin 0 (48.129135) and leaves DCAvg at 0. With subtraction DCAvg becomes 2 and bin 0 falls to 0
// as well.
TEST(BlockAnalysis, ConstantTwoWithNoneWindow) {
    struct Case {
        bool subtract;
        float bin0;
        float average;
    };
    for (const Case c : {Case{false, 48.129135f, 0.0f}, Case{true, 0.0f, 2.0f}}) {
        auto s = NewState(1024);
        WindNone(*s);
        FillCompleted(*s, 2);
        const auto levels = Levels(*s, c.subtract, true);
        EXPECT_EQ(s->DCAvg, c.average);
        EXPECT_EQ(levels[0], c.bin0) << "subtract " << c.subtract;
        for (std::size_t k = 1; k < levels.size(); ++k) {
            ASSERT_EQ(levels[k], 0.0f) << k;
        }
        if (!c.subtract) {
            // A further read of bin 0 leaves the state's PwrVal at 65000 for this block.
            BinLevel(*s, 0, true);
            EXPECT_EQ(s->PwrVal, 65000.0);
        }
    }
}

// The expected averages show the loss in a float running sum: 65536 samples of 1001 average to
// 1000.2557373046875, while 16384 samples still give exactly 1001.
TEST(BlockAnalysis, AverageIsASinglePrecisionRunningSum) {
    struct Case {
        std::int32_t n;
        float average;
    };
    for (const Case c : {Case{65536, 1000.2557373046875f}, Case{16384, 1001.0f}}) {
        auto s = NewState(c.n);
        WindHamming(*s);
        FillCompleted(*s, 1001);
        AnalyseBlock(*s, true, true);
        EXPECT_EQ(s->DCAvg, c.average) << c.n;
    }
}

// DCAvg holds the last pass's average only, so a pass without subtraction resets it to 0 instead
// of keeping 100.
TEST(BlockAnalysis, AverageIsZeroWhenNotSubtracted) {
    auto s = NewState(64);
    WindHamming(*s);
    FillCompleted(*s, 100);
    AnalyseBlock(*s, true, true);
    ASSERT_EQ(s->DCAvg, 100.0f);
    AnalyseBlock(*s, false, true);
    EXPECT_EQ(s->DCAvg, 0.0f);
}

// In time-trace mode each level is the raw sample divided by 180, with no window applied: 32767
// gives 182.03889, -32768 gives -182.04445 and 90 gives 0.5.
TEST(BlockAnalysis, TimeTraceUsesRawSamplesOfCompletedBlock) {
    auto s = NewState(64);
    WindHanning(*s);
    s->BufB[0] = 32767;
    s->BufB[1] = -32768;
    s->BufB[32] = 90;
    s->BufA[0] = 1800; // the buffer queued to the device while PingPongFlag is 0
    auto levels = Levels(*s, true, false);
    ASSERT_EQ(levels.size(), 33u);
    EXPECT_EQ(levels[0], 182.03889f);
    EXPECT_EQ(levels[1], -182.04445f);
    EXPECT_EQ(levels[32], 0.5f) << "bin N/2 is included, no window, no average removed";

    // BufA now counts as the completed block, so its 1800 reads as 1800 / 180 = 10.
    s->PingPongFlag = 1;
    levels = Levels(*s, false, false);
    EXPECT_EQ(levels[0], 10.0f) << "PingPongFlag 1 reads BufA";
}

TEST(BlockAnalysis, SpectrumReadsBufferChosenByPingPongFlag) {
    auto s = NewState(64);
    WindNone(*s);
    // BufB stays zero, so bin 0 is 0 until the flag makes BufA the completed block. Bin 0 then
    // gives the same 48.129135 as a constant 2 in BufB.
    s->BufA.fill(2); // queued buffer: never analysed while PingPongFlag is 0
    EXPECT_EQ(Levels(*s, false, true)[0], 0.0f);
    s->PingPongFlag = 1;
    EXPECT_EQ(Levels(*s, false, true)[0], 48.129135f);
}

TEST(BlockAnalysis, ToneLandsInItsBin) {
    const std::int32_t n = 4096;
    auto s = NewState(n);
    WindHamming(*s);
    const double hz = 1000.0; // bin 512 at N = 4096
    for (std::int32_t i = 0; i < n; ++i) {
        s->BufB[i] =
            static_cast<std::int16_t>(10000 * std::sin(2 * std::numbers::pi * hz * i / 8000));
    }
    const auto levels = Levels(*s, true, true);
    // The peak is taken as the index of the first maximum, so the expected bin must strictly
    // dominate every other bin.
    const auto peak = std::max_element(levels.begin(), levels.end()) - levels.begin();
    EXPECT_EQ(peak, 512);
    EXPECT_GT(levels[512], 100.0f);
}
