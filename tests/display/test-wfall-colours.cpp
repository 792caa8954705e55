/*
 * Tests LevelColour, which turns a level into a colour through one of three maps picked by an
 * index and clamps the caller's level in place. ColourOf wraps each call so a test only compares
 * the colour that comes back. kWorked gives five levels with the expected result of each map, both
 * as components and as one combined number. The other tests pin the clamping, the ramp's black
 * start and segment edges, the grey map's rounding, and what indexes past 2 select.
 */
#include "display/wfall_colours.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

// Presetting -1 means a call that never writes the colour cannot pass for black.
Colour ColourOf(float value, std::uint8_t pa) {
    Colour colour = -1;
    LevelColour(value, pa, colour);
    return colour;
}

struct Rgb {
    int red, green, blue;
};

// The worked values of the three maps, as components and as the combined
// colour.
struct WorkedValue {
    float value;
    Rgb map[3];
    Colour colour[3];
};

// Each colour number must equal MakeColour of its components, with red in the low byte and blue in
// the high: {0, 0, 128} is 128 × 65536 = 8388608, and grey 128 is 8388608 + 32768 + 128 = 8421504.
const WorkedValue kWorked[] = {
    {0, {{0, 0, 0}, {0, 0, 0}, {0, 0, 128}}, {0, 0, 8388608}},
    {0.25f, {{0, 127, 255}, {64, 64, 64}, {98, 107, 255}}, {16744192, 4210752, 16739170}},
    {0.5f, {{0, 255, 0}, {128, 128, 128}, {180, 248, 128}}, {65280, 8421504, 8452276}},
    {0.75f, {{255, 128, 0}, {191, 191, 191}, {236, 185, 1}}, {33023, 12566463, 113132}},
    {1, {{255, 255, 255}, {255, 255, 255}, {255, 24, 128}}, {16777215, 16777215, 8395007}},
};

} // namespace

TEST(LevelColour, WorkedValuesOfAllThreeMaps) {
    for (const WorkedValue& w : kWorked) {
        for (std::uint8_t pa = 0; pa < 3; ++pa) {
            const Colour c = ColourOf(w.value, pa);
            EXPECT_EQ(c, w.colour[pa]) << "value " << w.value << ", map " << int{pa};
            EXPECT_EQ(c, MakeColour(w.map[pa].red, w.map[pa].green, w.map[pa].blue))
                << "value " << w.value << ", map " << int{pa};
        }
    }
}

TEST(LevelColour, ClampsTheCallersVariableInPlace) {
    struct Case {
        float in, clamped;
    };
    // Levels below 0 become 0, levels above 1 become 1, and levels in range are left as they are.
    // The colour must match that of the clamped level.
    const Case cases[] = {{-0.5f, 0}, {1.7f, 1}, {0.25f, 0.25f}};
    for (const Case& c : cases) {
        for (std::uint8_t pa = 0; pa < 3; ++pa) {
            float value = c.in;
            Colour colour = -1;
            LevelColour(value, pa, colour);
            EXPECT_EQ(value, c.clamped) << c.in;
            EXPECT_EQ(colour, ColourOf(c.clamped, pa)) << c.in << ", map " << int{pa};
        }
    }
}

TEST(LevelColour, RampIsBlackUpToTheFirstHalfStep) {
    // x = value x 1536 - 1: below 0 it is raised to 0, up to 0.5 it rounds
    // to 0, and 0.5 itself (value 1.5 / 1536) rounds to 0 by ties to even.
    for (float value : {0.0f, 0.0001f, 0.0006f, 0.0009f, 0.0009765625f}) {
        EXPECT_EQ(ColourOf(value, 0), 0) << value;
    }
    // This is the smallest float above the half-step, and the first level that leaves black.
    const float justAbove = std::nextafter(0.0009765625f, 1.0f);
    EXPECT_EQ(ColourOf(justAbove, 0), MakeColour(0, 0, 1));
}

TEST(LevelColour, RampSegmentIsChosenByTheUnroundedX) {
    struct Case {
        float value;
        Colour colour;
    };
    const Case cases[] = {
        {0.1666f, MakeColour(0, 0, 255)},             // x = 254.8976: top of the blue ramp
        {0.1668f, 16776960},                          // x = 255.2048: cyan segment, b = 255
        {0.1670f, MakeColour(0, 0, 255)},             // x = 255.512: cyan segment, b = 0
        {static_cast<float>(257.5 / 1536), 16711680}, // x = 256.5 rounds to 256: b = 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColourOf(c.value, 0), c.colour) << c.value;
    }
}

TEST(LevelColour, RampEndsEachSegmentOnItsTopColour) {
    // Singles whose x is exactly the segment's upper bound.
    struct Case {
        float value, x;
        Colour colour;
    };
    const Case cases[] = {
        {1.0f / 6, 255, MakeColour(0, 0, 255)},    // blue
        {1.0f / 3, 511, MakeColour(0, 255, 255)},  // cyan
        {0.5f, 767, MakeColour(0, 255, 0)},        // green
        {2.0f / 3, 1023, MakeColour(255, 255, 0)}, // yellow
        {5.0f / 6, 1279, MakeColour(255, 0, 0)},   // red
    };
    for (const Case& c : cases) {
        // Checks that the level, taken through double, gives exactly the segment's upper bound.
        // For example, 0.5 × 1536 − 1 = 767.
        ASSERT_EQ(static_cast<float>(static_cast<double>(c.value) * 256 * 6 - 1), c.x);
        EXPECT_EQ(ColourOf(c.value, 0), c.colour) << c.value;
    }
}

TEST(LevelColour, GreyRoundsTiesToEven) {
    // 126.5 / 255 scales to 126.5, which rounds to the even 126. The level 0.5 scales to 127.5,
    // which rounds to 128.
    EXPECT_EQ(ColourOf(static_cast<float>(126.5 / 255), 1), MakeColour(126, 126, 126));
    EXPECT_EQ(ColourOf(0.5f, 1), MakeColour(128, 128, 128));
}

TEST(LevelColour, EveryIndexAboveOneSelectsTheSineMap) {
    // Indexes 3, 4 and 255 must each give map 2's colour at every worked level.
    for (std::uint8_t pa : {std::uint8_t{3}, std::uint8_t{4}, std::uint8_t{255}}) {
        for (const WorkedValue& w : kWorked) {
            EXPECT_EQ(ColourOf(w.value, pa), w.colour[2]) << "map " << int{pa} << ", " << w.value;
        }
    }
}
