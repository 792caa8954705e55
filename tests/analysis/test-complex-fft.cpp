/*
 * Checks ComplexFFT on a 1-based interleaved work array. Bin k keeps its real part at 2k+1 and its
 * imaginary part at 2k+2, with sentinels at element 0 and after element 2N. Structured inputs pin
 * down that the transform runs in place, is unnormalised and has a positive-exponent kernel. A
 * two-point case checks a single butterfly, and random input is compared with a direct
 * double-precision DFT.
 */
#include "analysis/complex_fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

namespace {

// A 1-based work array with sentinels in element 0 and above 2N.
struct Work {
    // The array holds 2n+1+kTail elements: unused element 0, then 2n data values, then kTail
    // sentinels. Any write outside the data slots changes a sentinel.
    explicit Work(std::int32_t n) : points(n), data(2 * n + 1 + kTail, 0.0f) {
        data[0] = kSentinel;
        for (int t = 0; t < kTail; ++t) {
            data[2 * n + 1 + t] = kSentinel;
        }
    }
    // Point k sits at data[2k+1] (real) and data[2k+2] (imag); for k = 0 those are data[1] and
    // data[2].
    std::complex<double> At(std::int32_t k) const { return {data[2 * k + 1], data[2 * k + 2]}; }
    void Set(std::int32_t k, double re, double im) {
        data[2 * k + 1] = static_cast<float>(re);
        data[2 * k + 2] = static_cast<float>(im);
    }
    void Transform() { ComplexFFT(data, points); }
    bool SentinelsIntact() const {
        for (int t = 0; t < kTail; ++t) {
            if (data[2 * points + 1 + t] != kSentinel) {
                return false;
            }
        }
        return data[0] == kSentinel;
    }

    static constexpr int kTail = 4;
    static constexpr float kSentinel = -12345.5f;
    std::int32_t points;
    std::vector<float> data;
};

const double kTwoPiExact = 2 * std::numbers::pi;

} // namespace

// A unit impulse at point 0 gives 1+0i in every bin with no scaling, which shows the transform is
// unnormalised.
TEST(ComplexFFT, ImpulseGivesAllOnes) {
    Work w(64);
    w.Set(0, 1, 0);
    w.Transform();
    for (std::int32_t k = 0; k < 64; ++k) {
        ASSERT_EQ(w.data[2 * k + 1], 1.0f) << k;
        ASSERT_EQ(w.data[2 * k + 2], 0.0f) << k;
    }
    EXPECT_TRUE(w.SentinelsIntact());
}

// The comparisons are exact: 0.75 times a power of two is exact in float, so bin 0 must be exactly
// 0.75N (49152 at N = 65536) and every other slot exactly 0.
TEST(ComplexFFT, ConstantInputGoesToBinZeroExactly) {
    for (std::int32_t n : {2, 64, 1024, 65536}) {
        Work w(n);
        for (std::int32_t t = 0; t < n; ++t) {
            w.Set(t, 0.75, 0);
        }
        w.Transform();
        ASSERT_EQ(w.data[1], 0.75f * n) << n;
        ASSERT_EQ(w.data[2], 0.0f) << n;
        for (std::int32_t i = 3; i <= 2 * n; ++i) {
            ASSERT_EQ(w.data[i], 0.0f) << "N " << n << " index " << i;
        }
        EXPECT_TRUE(w.SentinelsIntact()) << n;
    }
}

TEST(ComplexFFT, ExponentialSignShowsPositiveExponent) {
    const std::int32_t n = 256;
    const std::int32_t k0 = 5;
    struct Case {
        double sign;       // sign of the input's exponent
        std::int32_t peak; // where N must land
    };
    // An input e^(-i2πk0t/N) peaking at bin k0 while e^(+i…) peaks at N-k0 means the kernel's
    // exponent is positive. The peak's magnitude is N (256).
    for (const Case c : {Case{-1, k0}, Case{+1, n - k0}}) {
        Work w(n);
        for (std::int32_t t = 0; t < n; ++t) {
            const double a = c.sign * kTwoPiExact * t * k0 / n;
            w.Set(t, std::cos(a), std::sin(a));
        }
        w.Transform();
        for (std::int32_t k = 0; k < n; ++k) {
            const double expected = k == c.peak ? n : 0.0;
            ASSERT_NEAR(std::abs(w.At(k) - expected), 0.0, 1e-3) << "sign " << c.sign << " k " << k;
        }
    }
}

// sin θ = (e^(iθ) - e^(-iθ))/(2i). With a positive-exponent kernel the e^(-iθ) part lands at k0
// with coefficient i/2, giving +512i at bin 37 and -512i at bin 987.
TEST(ComplexFFT, RealSineGivesPlusINOverTwo) {
    const std::int32_t n = 1024;
    const std::int32_t k0 = 37;
    Work w(n);
    for (std::int32_t t = 0; t < n; ++t) {
        w.Set(t, std::sin(kTwoPiExact * t * k0 / n), 0);
    }
    w.Transform();
    EXPECT_NEAR(w.At(k0).real(), 0.0, 1e-3);
    EXPECT_NEAR(w.At(k0).imag(), n / 2.0, 1e-3);
    EXPECT_NEAR(w.At(n - k0).real(), 0.0, 1e-3);
    EXPECT_NEAR(w.At(n - k0).imag(), -n / 2.0, 1e-3);
}

// For N = 2 the transform is one butterfly: X0 = x0 + x1 = (3+5) + (1-2)i = 8 - i, and X1 = x0 -
// x1 = -2 + 3i, both exact.
TEST(ComplexFFT, TwoPointsIsOneButterfly) {
    Work w(2);
    w.Set(0, 3, 1);
    w.Set(1, 5, -2);
    w.Transform();
    EXPECT_EQ(w.At(0), std::complex<double>(8, -1));
    EXPECT_EQ(w.At(1), std::complex<double>(-2, 3));
    EXPECT_TRUE(w.SentinelsIntact());
}

// Random input against a direct double-precision DFT with the same sign:
// catches reordering and index faults that the structured inputs miss.
TEST(ComplexFFT, MatchesDirectDftOnRandomInput) {
    // A fixed seed makes the random input, and so any failure, repeat from run to run.
    std::mt19937 rng(20261213);
    std::uniform_real_distribution<double> dist(-1000.0, 1000.0);
    for (std::int32_t n : {4, 8, 64, 128, 512, 2048}) {
        Work w(n);
        std::vector<std::complex<double>> x(n);
        for (std::int32_t t = 0; t < n; ++t) {
            w.Set(t, dist(rng), dist(rng));
            x[t] = w.At(t); // the single-precision values the transform sees
        }
        w.Transform();
        double worst = 0;
        for (std::int32_t k = 0; k < n; ++k) {
            std::complex<double> sum = 0;
            for (std::int32_t t = 0; t < n; ++t) {
                // The product t·k is formed in 64 bits and reduced modulo N, which keeps the angle
                // in [0, 2π). The positive sign matches the transform's kernel.
                sum += x[t] * std::polar(1.0, kTwoPiExact * ((std::int64_t(t) * k) % n) / n);
            }
            worst = std::max(worst, std::abs(sum - w.At(k)));
        }
        // Single-precision stores: error grows with the magnitude of the sums.
        EXPECT_LT(worst, 1e-5 * 1000.0 * n) << "N " << n;
        // The error bound scales with N and with the input range of 1000, so at N = 2048 the worst
        // bin may be off by 20.48.
        EXPECT_TRUE(w.SentinelsIntact()) << n;
    }
}
