// The wave-input operations the capture code calls, as one abstract backend.
//
// The program creates exactly one backend (ChooseWaveIn picks PulseWaveIn,
// PortAudioWaveIn or NoWaveIn) and hands it to the capture procedures; tests
// hand them a ScriptedWaveIn instead. Every
// operation is called from the window's thread only; the device side of a
// backend runs on threads of its own and meets the caller only through the
// queued header (see BlockFiller).
//
// A backend has at most one device open at a time. Handle 0 never names a
// device: reset, close, prepare, queue and unprepare with 0 do nothing and
// return MMSYSERR_INVALHANDLE.
#pragma once

#include "capture/wave_records.h"

#include <cstdint>
#include <string>

class WaveIn {
  public:
    virtual ~WaveIn() = default;

    // Device ids run 0 .. count-1.
    virtual std::uint32_t waveInGetNumDevs() = 0;
    // deviceId may also be WAVE_MAPPER, the default input.
    virtual MMRESULT waveInGetDevCapsA(std::uint32_t deviceId, WAVEINCAPSA* caps,
                                       std::uint32_t capsSize) = 0;
    // The device's whole name, as UTF-8. The capability record holds only
    // its first 32 bytes, and names on this platform are longer: two
    // "Monitor of Built-in Audio Analog ..." sources differ only after
    // them. Empty for an id that names no device.
    virtual std::string FullDeviceName(std::uint32_t deviceId) = 0;
    // Writes a non-zero handle into *handle on success and 0 on failure.
    // Only CALLBACK_NULL is supported: completion is found from the
    // header's WHDR_DONE bit, which the caller sleeps on (header_done.h).
    virtual MMRESULT waveInOpen(HWAVEIN* handle, std::uint32_t deviceId, const WAVEFORMATEX* format,
                                std::uintptr_t callback, std::uintptr_t instance,
                                std::uint32_t openFlags) = 0;
    virtual MMRESULT waveInStart(HWAVEIN handle) = 0;
    virtual MMRESULT waveInPrepareHeader(HWAVEIN handle, WAVEHDR* header,
                                         std::uint32_t headerSize) = 0;
    // At most one header is queued at a time; the device fills its buffer and
    // then marks it done with MarkHeaderDone, which also wakes the waiter.
    virtual MMRESULT waveInAddBuffer(HWAVEIN handle, WAVEHDR* header, std::uint32_t headerSize) = 0;
    virtual MMRESULT waveInUnprepareHeader(HWAVEIN handle, WAVEHDR* header,
                                           std::uint32_t headerSize) = 0;
    // Stops input for good: once it returns, nothing more is written into
    // any buffer, and a queued header is handed back marked done with what
    // it holds. It returns in bounded time even when the device has vanished.
    virtual MMRESULT waveInReset(HWAVEIN handle) = 0;
    virtual MMRESULT waveInClose(HWAVEIN handle) = 0;
};
