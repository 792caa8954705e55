// The records, handle and constants of the wave-input layer.
//
// These are our own declarations of what the capture code relies on: a
// format record, a buffer header whose done flag the device sets, and a
// capability record with a 32-byte name. They depend on nothing but the
// standard library, so the analyser's state record can hold them without
// pulling in an audio library.
#pragma once

#include <atomic>
#include <cstdint>

using HWAVEIN = std::uint32_t; // 0 means no device is open

inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;
inline constexpr std::uint32_t WHDR_DONE = 1;
inline constexpr std::uint32_t WHDR_PREPARED = 2;    // set by prepare, cleared by unprepare
inline constexpr std::uint32_t WAVE_FORMAT_1M16 = 4; // the device records mono 16-bit at 8000 Hz
inline constexpr std::uint32_t WAVE_MAPPER = 0xFFFFFFFFu; // device id -1: let the layer choose
inline constexpr std::uint32_t CALLBACK_NULL = 0;

// Result codes of the wave-input operations. The analyser itself never looks
// at them; they tell tests and callers why a call did nothing.
using MMRESULT = std::uint32_t;
inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
inline constexpr MMRESULT WAVERR_BADFORMAT = 32;
inline constexpr MMRESULT WAVERR_STILLPLAYING = 33;
inline constexpr MMRESULT WAVERR_UNPREPARED = 34;

struct WAVEFORMATEX {
    std::uint16_t wFormatTag = 0;
    std::uint16_t nChannels = 0;
    std::uint32_t nSamplesPerSec = 0;
    std::uint32_t nAvgBytesPerSec = 0;
    std::uint16_t nBlockAlign = 0;
    std::uint16_t wBitsPerSample = 0;
    std::uint16_t cbSize = 0;
};

// Whom the device side wakes, besides threads sleeping on the done flag,
// when it marks a header done: call(context), on the device's thread. It
// must be callable for as long as a device may run.
struct HeaderWakeUp {
    void (*call)(void* context) = nullptr;
    void* context = nullptr;
};

// One buffer handed to the device. The device thread writes the buffer and
// then sets WHDR_DONE in dwFlags with release ordering; the waiter reads the
// flag with acquire ordering, so the samples are visible once the flag is.
// dwFlags is also the word the waiter sleeps on (header_done.h).
struct WAVEHDR {
    char* lpData = nullptr;
    std::uint32_t dwBufferLength = 0;
    std::uint32_t dwBytesRecorded = 0;
    std::uintptr_t dwUser = 0;
    std::atomic<std::uint32_t> dwFlags{0};
    std::uint32_t dwLoops = 0;
    WAVEHDR* lpNext = nullptr;
    // Left to the device side: when it marked the header done, on the steady
    // clock in nanoseconds. Only measurements read it.
    std::uintptr_t reserved = 0;
    // Set by the waiter before each queueing (block_protocol.cpp); the
    // device side reads it once the buffer is full, just before it marks
    // the header done.
    HeaderWakeUp wakeUp;
};

struct WAVEINCAPSA {
    std::uint16_t wMid = 0;
    std::uint16_t wPid = 0;
    std::uint32_t vDriverVersion = 0;
    char szPname[32] = {};
    std::uint32_t dwFormats = 0;
    std::uint16_t wChannels = 0;
    std::uint16_t wReserved1 = 0;
};
