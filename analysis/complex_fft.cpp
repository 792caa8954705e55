#include "analysis/complex_fft.h"

#include "analysis/analysis_constants.h"

#include <cmath>
#include <utility>

namespace {

// Phase 1: reorder the complex points into bit-reversed order.
void BitReverse(float* data, std::int32_t n) {
    std::int32_t j = 1;
    for (std::int32_t i = 1; i < n; i += 2) {
        if (j > i) {
            std::swap(data[i], data[j]);
            std::swap(data[i + 1], data[j + 1]);
        }
        std::int32_t m = n / 2;
        while (m >= 2 && j > m) {
            j -= m;
            m /= 2;
        }
        j += m;
    }
}

// Phase 2: the butterfly passes. Products and sums are formed in double and
// each store rounds once to single. The twiddle factor is rotated once per
// group (after the last group of a pass too), so its rounding accumulates
// from group to group exactly as the reference algorithm does.
void Butterflies(float* data, std::int32_t n) {
    std::int32_t span = 2;
    while (n > span) {
        const std::int32_t step = 2 * span;
        const double theta = kTwoPi / span;
        const double u = std::cos(theta);
        const double v = std::sin(theta);
        double wr = 1;
        double wi = 0;
        for (std::int32_t m = 1; m < span; m += 2) {
            for (std::int32_t i = m; i <= n; i += step) {
                const std::int32_t j = i + span;
                const double tr = wr * data[j] - wi * data[j + 1];
                const double ti = wr * data[j + 1] + wi * data[j];
                const double re = data[i];
                const double im = data[i + 1];
                data[j] = static_cast<float>(re - tr);
                data[j + 1] = static_cast<float>(im - ti);
                data[i] = static_cast<float>(re + tr);
                data[i + 1] = static_cast<float>(im + ti);
            }
            const double w = wr;
            wr = wr * u - wi * v;
            wi = wi * u + w * v;
        }
        span = step;
    }
}

} // namespace

void ComplexFFT(std::span<float> data, std::int32_t points) {
    const std::int32_t n = 2 * points;
    BitReverse(data.data(), n);
    Butterflies(data.data(), n);
}
