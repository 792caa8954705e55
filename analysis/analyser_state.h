// The one record of settings, buffers and working values of the analyser.
//
// The window owns exactly one, created zero-filled and kept for its whole
// life. Every array has room for the largest transform (N = 65536) so that
// no block, size change or window change ever allocates.
#pragma once

#include "capture/wave_records.h"

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::int32_t kMaxFFTPoints = 65536;
inline constexpr std::size_t kSampleCapacity = kMaxFFTPoints + 1;   // 65,537
inline constexpr std::size_t kWindowCapacity = kMaxFFTPoints + 1;   // 65,537
inline constexpr std::size_t kWorkCapacity = 2 * kMaxFFTPoints + 3; // 131,075

struct AnalyserState {
    // Settings derived from the controls.
    std::int32_t FFTPoints = 0; // N
    float WFGainFactor = 0;
    float WFThreshLevel = 0;
    std::uint8_t pa = 0; // colour map 0, 1 or 2

    // Sample, window and transform arrays. Point k of FFTData has its real
    // part at 2k+1 and its imaginary part at 2k+2; index 0 is never used.
    std::array<std::int16_t, kSampleCapacity> BufA{};
    std::array<std::int16_t, kSampleCapacity> BufB{};
    std::array<float, kWindowCapacity> WindTable{};
    std::array<float, kWorkCapacity> FFTData{};

    // Capture.
    HWAVEIN hWaveIn = 0;
    std::uint8_t PingPongFlag = 0; // 0: BufA is queued next, BufB holds the last block
    WAVEHDR WaveHdr{};
    WAVEFORMATEX WaveFmt{};
    // Set by a successful open, cleared when a block completes: the first
    // block's wait gets a longer bound, as a source may take seconds to wake.
    bool AwaitingFirstBlock = false;

    // Plot and waterfall.
    float BaseY = 0;
    float DBScale = 0;
    std::int32_t WFRow = 0;
    float PrevLevel = 0;

    // Per-block analysis values.
    float DCAvg = 0;
    double PwrVal = 0;

    // Cursor readout.
    float CsrFreq = 0;
    float CsrLevel = 0;
    float MarkerFreq = 0;

    // Run control.
    std::int32_t Paused = 0;
};
