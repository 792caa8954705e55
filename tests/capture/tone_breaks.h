// Finding where a recording of a steady tone stops continuing it, and
// telling the sound server's own glitches apart from lost input. Shared by
// the real-server tests and the measurements of what a block holds.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <utility>
#include <vector>

// Where a recording stops continuing one steady sine of `hz`: every three
// consecutive samples of a sine obey x[n+1] = 2 cos(w) x[n] - x[n-1], so a
// lost stretch of input shows as a sample far off that line.
inline std::vector<std::size_t> ToneBreaks(const std::vector<std::int16_t>& x, double hz) {
    const double twoCos = 2 * std::cos(2 * 3.14159265358979 * hz / 8000);
    int amplitude = 0;
    for (const std::int16_t v : x) {
        amplitude = std::max(amplitude, std::abs(int{v}));
    }
    // Rounding and PipeWire's resampling stay far below a twentieth.
    const double tolerance = 0.05 * amplitude;
    std::vector<std::size_t> breaks;
    for (std::size_t n = 1; n + 1 < x.size(); ++n) {
        if (std::abs(x[n + 1] - (twoCos * x[n] - x[n - 1])) > tolerance) {
            breaks.push_back(n + 1);
            ++n; // one lost stretch upsets two predictions
        }
    }
    return breaks;
}

// The stretches of silence inside a recording, as [first, last): when a
// loaded machine makes the server's graph miss a cycle, PipeWire fades the
// tone sink out, plays some milliseconds of silence and fades back in. That
// is the server's own glitch, which no client can tell from input. What a
// client loses shows as a jump from one phase of the tone to another, never
// as silence.
inline std::vector<std::pair<std::size_t, std::size_t>>
SilentStretches(const std::vector<std::int16_t>& x) {
    constexpr std::size_t kSilence = 16; // samples; the tone is zero at most once in a row
    std::vector<std::pair<std::size_t, std::size_t>> stretches;
    for (std::size_t n = 0; n < x.size();) {
        std::size_t end = n;
        while (end < x.size() && x[end] == 0) {
            ++end;
        }
        if (end - n >= kSilence) {
            stretches.emplace_back(n, end);
        }
        n = std::max(end, n + 1);
    }
    return stretches;
}

// The breaks that border one of those stretches of the server's silence.
inline std::vector<std::size_t>
BreaksAtSilence(const std::vector<std::size_t>& breaks,
                const std::vector<std::pair<std::size_t, std::size_t>>& stretches) {
    constexpr std::size_t kFade = 32; // samples a fade may take either side
    std::vector<std::size_t> atSilence;
    for (const std::size_t at : breaks) {
        for (const auto& [first, last] : stretches) {
            if (at + kFade >= first && at <= last + kFade) {
                atSilence.push_back(at);
                break;
            }
        }
    }
    return atSilence;
}

// The breaks that are not the server's silence: input the client lost.
inline std::vector<std::size_t> LostInputBreaks(const std::vector<std::int16_t>& x, double hz) {
    const std::vector<std::size_t> breaks = ToneBreaks(x, hz);
    const std::vector<std::size_t> atSilence = BreaksAtSilence(breaks, SilentStretches(x));
    std::vector<std::size_t> lost;
    std::set_difference(breaks.begin(), breaks.end(), atSilence.begin(), atSilence.end(),
                        std::back_inserter(lost));
    return lost;
}
