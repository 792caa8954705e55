#include "display/digit_pattern.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>

namespace {

constexpr std::size_t kNoPoint = std::string_view::npos;

bool IsDigitPosition(char c) {
    return c == '#' || c == '0';
}

// to_chars with a precision prints the exact binary value correctly rounded,
// ties to even, and never consults a locale.
std::string FixedDigits(double magnitude, int decimals) {
    std::string text(330 + static_cast<std::size_t>(decimals), '\0');
    const auto result = std::to_chars(text.data(), text.data() + text.size(), magnitude,
                                      std::chars_format::fixed, decimals);
    text.resize(result.ec == std::errc{} ? static_cast<std::size_t>(result.ptr - text.data()) : 0);
    return text;
}

std::string Literals(std::string_view pattern) {
    std::string out;
    for (char c : pattern) {
        if (!IsDigitPosition(c) && c != '.') {
            out += c;
        }
    }
    return out;
}

} // namespace

std::string FormatDigitPattern(double value, std::string_view pattern) {
    if (std::isnan(value)) {
        return "nan" + Literals(pattern);
    }
    const std::string sign = value < 0 ? "-" : "";
    if (std::isinf(value)) {
        return sign + "inf" + Literals(pattern);
    }

    const std::size_t point = pattern.find('.');
    std::string decimalKinds; // the "#" and "0" after the point, in order
    int integerPositions = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (!IsDigitPosition(pattern[i])) {
            continue;
        }
        if (point == kNoPoint || i < point) {
            ++integerPositions;
        } else {
            decimalKinds += pattern[i];
        }
    }

    const std::string digits = FixedDigits(std::fabs(value), static_cast<int>(decimalKinds.size()));
    const std::size_t dot = digits.find('.');
    // A zero integer part has no significant digit.
    std::string integer = digits.substr(0, dot);
    if (integer == "0") {
        integer.clear();
    }
    std::string decimals = dot == std::string::npos ? "" : digits.substr(dot + 1);
    while (!decimals.empty() && decimals.back() == '0' &&
           decimalKinds[decimals.size() - 1] == '#') {
        decimals.pop_back();
    }

    // Integer digits fill the integer positions from the right; a surplus
    // goes in front of the first position. Once a digit has been shown,
    // every later position shows one, so "0" inside a number is never lost.
    const int surplus = static_cast<int>(integer.size()) - integerPositions;
    std::string out = sign;
    int integerSeen = 0;
    std::size_t decimalSeen = 0;
    bool started = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (i == point) {
            out += '.';
        } else if (!IsDigitPosition(c)) {
            out += c;
        } else if (point == kNoPoint || i < point) {
            if (integerSeen == 0 && surplus > 0) {
                out += integer.substr(0, static_cast<std::size_t>(surplus));
            }
            const int digitIndex = integerSeen + surplus;
            if (digitIndex >= 0) {
                out += integer[static_cast<std::size_t>(digitIndex)];
                started = true;
            } else if (c == '0' || started) {
                out += '0';
                started = true;
            }
            ++integerSeen;
        } else {
            if (decimalSeen < decimals.size()) {
                out += decimals[decimalSeen];
            }
            ++decimalSeen;
        }
    }
    return out;
}
