// The module WFallColours: the waterfall's three colour maps.
#pragma once

#include "display/colour.h"

#include <cstdint>

// Colours a waterfall value under map pa (0: black-blue-cyan-green-yellow-
// red-white ramp, 1: grey ramp, any other: sine map). The value is clamped
// into [0, 1] in place, so the caller's variable holds the clamped value
// afterwards.
void LevelColour(float& value, std::uint8_t pa, Colour& colour);
