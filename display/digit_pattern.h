// Numbers shown through digit patterns, as the cursor readout writes them.
//
// A pattern is read character by character: "#" is a digit shown only when
// it is significant, "0" a digit always shown, the first "." the decimal
// point (always shown); every other character is copied where it stands.
#pragma once

#include <string>
#include <string_view>

// The number is rounded to as many decimals as the pattern has digit
// positions after the point. Rounding works on the exact binary value of
// `value` (a float widened to double is exact): the nearest decimal result
// wins and an exact tie goes to the even last digit, so 0.25 shows as 0.2
// and 0.75 as 0.8, while 0.35f (really 0.3499999940...) shows as 0.3. The
// decimal point is always ".", whatever the locale.
//
// Integer digits beyond the pattern's positions are all shown; trailing zero
// decimals at "#" positions are left out. Any value below zero gets a
// leading "-", even when its rounded digits are all zero (-0.04 through
// "#.#" is "-."): the readout then still tells which side of zero it is on.
// Infinities and NaN show as "inf", "-inf" and "nan" in place of the digits.
std::string FormatDigitPattern(double value, std::string_view pattern);
