#pragma once

// pi as the decimal 3.14159265358979, which is seven units in the last place
// below the double nearest pi. The window tables and the transform use this
// value so that their results are reproducible bit for bit.
inline constexpr double kPi = 3.14159265358979;
inline constexpr double kTwoPi = 2 * kPi; // 6.28318530717958 exactly
