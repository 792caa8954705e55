// The one conversion of a real number to an integer used everywhere in the
// program: to the nearest integer, ties to even (the default IEEE rounding
// mode, which the program never changes).
#pragma once

#include <cmath>
#include <cstdint>

inline std::int32_t RoundToInt(double x) {
    return static_cast<std::int32_t>(std::nearbyint(x));
}

// Remainder with both operands first rounded to integers the same way.
inline std::int32_t RoundedMod(double a, double b) {
    return RoundToInt(a) % RoundToInt(b);
}
