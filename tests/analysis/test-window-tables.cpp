/*
 * Checks the window builders: each writes WindTable entries 0 to N-1 only, and an N of 0 writes
 * nothing. The tests give worked values for each window, show that rebuilding at a smaller N
 * leaves the old tail and that a rebuild is repeatable, and show that BuildWindowByIndex picks
 * None, Hamming, Hanning or BlackHarris by index 0 to 3.
 */
#include "analysis/window_tables.h"
#include "state_fixture.h"

#include <gtest/gtest.h>

// The values fit 0.54 - 0.46·cos(2πi/N): 0.08 at entry 0, 0.54 at N/4 and 1 at N/2. The table is
// symmetric about N/2, so entry 63 equals entry 1.
TEST(WindowTables, HammingWorkedValuesAt64) {
    auto s = NewState(64);
    WindHamming(*s);
    EXPECT_EQ(s->WindTable[0], 0.08f);
    EXPECT_EQ(s->WindTable[16], 0.54f);
    EXPECT_EQ(s->WindTable[32], 1.0f);
    EXPECT_EQ(s->WindTable[63], s->WindTable[1]);
    EXPECT_EQ(s->WindTable[64], 0.0f) << "nothing written at N and above";
}

// Compared with ==, so entries 0, N/4 and N/2 must round to exactly 0, 0.5 and 1 for every size.
TEST(WindowTables, HanningExactValues) {
    for (std::int32_t n : {64, 1024, 65536}) {
        auto s = NewState(n);
        WindHanning(*s);
        EXPECT_EQ(s->WindTable[0], 0.0f) << n;
        EXPECT_EQ(s->WindTable[n / 4], 0.5f) << n;
        EXPECT_EQ(s->WindTable[n / 2], 1.0f) << n;
    }
}

TEST(WindowTables, BlackHarrisEnds) {
    auto s = NewState(1024);
    WindBlackHarris(*s);
    // Entry 0 is a0 - a1 + a2 summed in double and then rounded to float, about 0.0049.
    EXPECT_EQ(s->WindTable[0], static_cast<float>((0.42323 - 0.49755) + 0.07922));
    EXPECT_NEAR(s->WindTable[0], 0.0049f, 1e-6f);
    EXPECT_EQ(s->WindTable[512], 1.0f);
}

TEST(WindowTables, NoneIsOneHalfEverywhere) {
    auto s = NewState(4096);
    // Prefilling with 7 shows that WindNone writes 0.5 only below N; entry 4096 keeps its 7.
    s->WindTable.fill(7.0f);
    WindNone(*s);
    for (std::int32_t i = 0; i < 4096; ++i) {
        ASSERT_EQ(s->WindTable[i], 0.5f) << i;
    }
    EXPECT_EQ(s->WindTable[4096], 7.0f);
}

// Rebuilding at N = 64 leaves entries 64 to 1023 of the old 1024-point table untouched.
TEST(WindowTables, SmallerBuildLeavesLargerTail) {
    auto s = NewState(1024);
    WindHamming(*s);
    const auto before = s->WindTable;
    s->FFTPoints = 64;
    WindHamming(*s);
    for (std::size_t i = 64; i < 1024; ++i) {
        ASSERT_EQ(s->WindTable[i], before[i]) << i;
    }
    EXPECT_NE(s->WindTable[1], before[1]) << "the first 64 entries are rebuilt";
}

TEST(WindowTables, BuildIsRepeatableAndZeroSizeBuildsNothing) {
    auto s = NewState(2048);
    WindBlackHarris(*s);
    const auto first = s->WindTable;
    WindBlackHarris(*s);
    EXPECT_EQ(first, s->WindTable);

    auto empty = NewState(0);
    empty->WindTable.fill(3.0f);
    WindHamming(*empty);
    EXPECT_EQ(empty->WindTable[0], 3.0f);
}

TEST(WindowTables, ChoiceByListIndex) {
    struct Case {
        int index;
        float entry0; // entry 0 identifies the window
    };
    // Indexes -1 and 4 lie outside the list and leave the prefilled 9.0 in place.
    const Case cases[] = {{0, 0.5f},  {1, 0.08f},
                          {2, 0.0f},  {3, static_cast<float>((0.42323 - 0.49755) + 0.07922)},
                          {-1, 9.0f}, {4, 9.0f}};
    for (const Case& c : cases) {
        auto s = NewState(64);
        s->WindTable.fill(9.0f);
        BuildWindowByIndex(*s, c.index);
        EXPECT_EQ(s->WindTable[0], c.entry0) << "index " << c.index;
    }
}
