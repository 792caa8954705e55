// In-place radix-2 decimation-in-time complex FFT with the positive sign in
// the exponent and no scaling: X(k) = sum_t x(t) e^(+2 pi i t k / N).
#pragma once

#include <cstdint>
#include <span>

// `data` is indexed from 1: point k has its real part at data[2k+1] and its
// imaginary part at data[2k+2]. Only indices 1 .. 2N are touched. N must be a
// power of two of at least 2 and data must hold at least 2N + 1 elements.
void ComplexFFT(std::span<float> data, std::int32_t points);
