// How the waterfall's gain and threshold scroll bars (positions 1 .. 20) map
// to the values the drawing uses.
#pragma once

#include <cmath>

// Position to the power 0.25, in double, stored as single: 1 at position 1,
// exactly 2 at 16.
inline float GainFactorOf(int position) {
    return static_cast<float>(std::pow(static_cast<double>(position), 0.25));
}

// (position - 10) x 0.1: the subtraction in integers, the product in double,
// stored as single; exactly 0 at position 10.
inline float ThreshLevelOf(int position) {
    return static_cast<float>((position - 10) * 0.1);
}
