/*
 * Checks that RoundToInt rounds half-way cases to the even neighbour and that RoundedMod rounds
 * both operands before taking the remainder.
 */
#include "analysis/round_to_int.h"

#include <gtest/gtest.h>

TEST(RoundToInt, NearestWithTiesToEven) {
    struct Case {
        double in;
        std::int32_t out;
    };
    const Case cases[] = {{0.5, 0},     {1.5, 2},     {2.5, 2},        {-0.5, 0}, {-1.5, -2},
                          {256.5, 256}, {255.5, 256}, {126.4999, 126}, {0.49, 0}, {-2.51, -3}};
    for (const Case& c : cases) {
        EXPECT_EQ(RoundToInt(c.in), c.out) << c.in;
    }
}

TEST(RoundToInt, RemainderRoundsBothOperandsFirst) {
    EXPECT_EQ(RoundedMod(256.5, 256), 0); // 256.5 -> 256
    EXPECT_EQ(RoundedMod(257.5, 256), 2); // 257.5 -> 258
    // 1535 mod 256 = 1535 - 5·256 = 255.
    EXPECT_EQ(RoundedMod(1535.0, 256), 255);
}
