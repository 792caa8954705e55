/*
 * Checks FormatDigitPattern against tables of value, pattern and expected text. Each test passes a
 * list of Case entries to ExpectAll, which formats each value and compares the result, naming the
 * value and pattern on a mismatch. The tables cover '#' and '0' positions around a point, rounding
 * of exact and inexact binary halves, and signs of values that round to zero. They also cover
 * literals anywhere in a pattern, non-finite values, and a global decimal-comma locale that must
 * not change the point.
 */
#include "display/digit_pattern.h"

#include <gtest/gtest.h>

#include <limits>
#include <locale>
#include <string>

namespace {

// One '0' before the point keeps at least one integer digit; the trailing spaces are literals, and
// the expected texts copy them through unchanged.
constexpr const char* kHz = "####0.0Hz  ";
// With only '#' positions, the cases expect a zero integer part and a zero decimal to vanish, so 0
// gives ".dB" while the point stays.
constexpr const char* kDb = "#####.#dB";

// One table row: the value, the pattern it goes through and the exact text expected.
struct Case {
    double value;
    const char* pattern;
    const char* text;
};

// EXPECT_EQ rather than ASSERT_EQ, so every case in a table is checked and reported even after one
// fails.
void ExpectAll(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(FormatDigitPattern(c.value, c.pattern), c.text)
            << c.value << " through \"" << c.pattern << "\"";
    }
}

} // namespace

TEST(DigitPattern, FrequencyPatternShowsOneIntegerDigitAndOneDecimal) {
    // 3999.99 rounds to 4000.0 and carries into a new digit; 123456.7 shows that integer digits
    // beyond the pattern's positions are kept, not cut.
    ExpectAll({
        {1000, kHz, "1000.0Hz  "},
        {500, kHz, "500.0Hz  "},
        {0, kHz, "0.0Hz  "},
        {0.04, kHz, "0.0Hz  "},
        {3.96, kHz, "4.0Hz  "},
        {-250, kHz, "-250.0Hz  "},
        {3999.99, kHz, "4000.0Hz  "},
        {123456.7, kHz, "123456.7Hz  "}, // more digits than positions: all shown
    });
}

TEST(DigitPattern, LevelPatternDropsLeadingZeroAndZeroDecimal) {
    // 0.96 rounds to 1.0, so its decimal drops and "1.dB" remains; 0.5 keeps its decimal but loses
    // the leading zero.
    ExpectAll({
        {45.67, kDb, "45.7dB"},
        {-999, kDb, "-999.dB"},
        {0, kDb, ".dB"},
        {100, kDb, "100.dB"},
        {0.04, kDb, ".dB"},
        {0.96, kDb, "1.dB"},
        {0.5, kDb, ".5dB"},
        {-36.63, kDb, "-36.6dB"},
        {1234567, kDb, "1234567.dB"},
    });
}

TEST(DigitPattern, HalfwayValuesRoundToEvenOnTheExactBinaryValue) {
    ExpectAll({
        // Exact ties (all representable in binary) go to the even digit.
        {0.25, kHz, "0.2Hz  "},
        {0.75, kHz, "0.8Hz  "},
        {1.25, kHz, "1.2Hz  "},
        {-0.25, kHz, "-0.2Hz  "},
        {2.5, "0", "2"},
        {3.5, "0", "4"},
        {0.125, "0.00", "0.12"},
        // Decimal "ties" that are not ties in binary go the way the binary
        // value lies.
        {0.35f, kHz, "0.3Hz  "}, // 0.3499999940...
        {0.15f, kHz, "0.2Hz  "}, // 0.1500000059...
        {2.675, "0.00", "2.67"}, // 2.6749999999...
        {0.05, kDb, ".1dB"},     // 0.0500000000000000027...
        {45.65f, kDb, "45.7dB"}, // 45.6500015...
        {45.65, kDb, "45.6dB"},  // 45.6499999...
        {45.75f, kDb, "45.8dB"}, // exact tie
    });
}

// -0.04 rounds to zero but keeps its '-' because the value is below zero; -0.0 compares equal to
// zero and so gets no sign.
TEST(DigitPattern, NegativeValuesKeepTheirSignWhenRoundedToZero) {
    ExpectAll({
        {-0.04, kHz, "-0.0Hz  "},
        {-0.04, kDb, "-.dB"},
        {-0.0, kDb, ".dB"}, // negative zero is not below zero
    });
}

TEST(DigitPattern, PositionsAndLiteralsAnywhere) {
    ExpectAll({
        {1.5, "#.##", "1.5"},
        {1.05, "#.##", "1.05"},
        {1.5, "#.#0", "1.50"},
        {0.004, "0.00", "0.00"},
        {7, "(#0)", "(7)"},
        {7, "x0y", "x7y"},
        {12.34, "00.0 V", "12.3 V"},
        {3, "000", "003"},
        {42, "##", "42"},
        {5, "no digits", "no digits"},
    });
}

TEST(DigitPattern, NonFiniteValuesAreNamed) {
    // Infinity and NaN replace the digit positions with "inf" or "nan", keep a leading '-' for
    // negative infinity, and keep the literal suffix.
    constexpr double inf = std::numeric_limits<double>::infinity();
    ExpectAll({
        {inf, kDb, "infdB"},
        {-inf, kDb, "-infdB"},
        {std::numeric_limits<double>::quiet_NaN(), kDb, "nandB"},
    });
}

namespace {

// Facet with ',' as the decimal point and '.' as a separator grouping by three, so any
// locale-dependent number output would show 1234.5 as "1.234,5".
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// Installs a global locale with a decimal comma for one test.
class CommaLocale {
  public:
    // std::locale::global returns the locale it replaces, which is kept so the destructor can put
    // it back; the new locale owns the facet.
    CommaLocale()
        : previous_(std::locale::global(std::locale(std::locale::classic(), new CommaDecimals))) {}
    ~CommaLocale() { std::locale::global(previous_); }
    // Copying is deleted so that no two guards restore the same previous locale.
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

  private:
    std::locale previous_;
};

} // namespace

// The guard lives through both cases, yet the expected texts keep '.' and show no grouping.
TEST(DigitPattern, DecimalPointIsAlwaysAPointWhateverTheLocale) {
    const CommaLocale comma;
    ExpectAll({
        {1234.5, kHz, "1234.5Hz  "},
        {45.67, kDb, "45.7dB"},
    });
}
