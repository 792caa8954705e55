#pragma once

#include <cstdint>

// A 24-bit colour: red + 256 x green + 65536 x blue, each 0 .. 255.
using Colour = std::int32_t;

inline constexpr Colour MakeColour(int red, int green, int blue) {
    return red + 256 * green + 65536 * blue;
}
inline constexpr int RedOf(Colour c) {
    return c & 0xFF;
}
inline constexpr int GreenOf(Colour c) {
    return (c >> 8) & 0xFF;
}
inline constexpr int BlueOf(Colour c) {
    return (c >> 16) & 0xFF;
}
