#include "display/wfall_colours.h"

#include "analysis/round_to_int.h"

#include <cmath>

namespace {

struct Components {
    std::int16_t red;
    std::int16_t green;
    std::int16_t blue;
};

// Six ramps of 256 steps. The segment is chosen by the unrounded x but the
// step within it by the rounded x, so an x just above a segment's top
// (255 < x < 255.5, ...) lands in the next segment at step 255.
Components RampColours(float value) {
    float x = static_cast<float>(static_cast<double>(value) * 256 * 6 - 1);
    if (x < 0) {
        x = 0;
    }
    const auto b = static_cast<std::int16_t>(RoundedMod(x, 256));
    const auto rise = b;
    const auto fall = static_cast<std::int16_t>(255 - b);
    if (x <= 255) {
        return {0, 0, rise};
    }
    if (x <= 511) {
        return {0, rise, 255};
    }
    if (x <= 767) {
        return {0, 255, fall};
    }
    if (x <= 1023) {
        return {rise, 255, 0};
    }
    if (x <= 1279) {
        return {255, fall, 0};
    }
    return {255, rise, rise};
}

Components GreyColours(float value) {
    const float g = static_cast<float>(static_cast<double>(value) * 255);
    const auto grey = static_cast<std::int16_t>(RoundToInt(g));
    return {grey, grey, grey};
}

// 6.283 rather than 2 pi: the map's end colour (255, 24, 128) depends on it.
Components SineColours(float value) {
    const double t = static_cast<double>(value) * 6.283;
    return {static_cast<std::int16_t>(RoundToInt(255 * std::sin(t / 4))),
            static_cast<std::int16_t>(RoundToInt(127 - 127 * std::cos(t * 0.9))),
            static_cast<std::int16_t>(RoundToInt(127 * std::sin(t) + 128))};
}

} // namespace

void LevelColour(float& value, std::uint8_t pa, Colour& colour) {
    if (value > 1) {
        value = 1;
    }
    if (value < 0) {
        value = 0;
    }
    const Components c = pa == 0   ? RampColours(value)
                         : pa == 1 ? GreyColours(value)
                                   : SineColours(value);
    colour = MakeColour(c.red, c.green, c.blue);
}
