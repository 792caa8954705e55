// The backend of a machine where no audio system answered in time: it has
// no devices, so the window reports that there is no input and ends.
//
// The program falls back to it rather than touch an audio library that
// may hang (a sound server that is alive but does not answer).
#pragma once

#include "capture/wave_in.h"

class NoWaveIn final : public WaveIn {
  public:
    std::uint32_t waveInGetNumDevs() override;
    MMRESULT waveInGetDevCapsA(std::uint32_t deviceId, WAVEINCAPSA* caps,
                               std::uint32_t capsSize) override;
    std::string FullDeviceName(std::uint32_t deviceId) override;
    MMRESULT waveInOpen(HWAVEIN* handle, std::uint32_t deviceId, const WAVEFORMATEX* format,
                        std::uintptr_t callback, std::uintptr_t instance,
                        std::uint32_t openFlags) override;
    MMRESULT waveInStart(HWAVEIN handle) override;
    MMRESULT waveInPrepareHeader(HWAVEIN handle, WAVEHDR* header,
                                 std::uint32_t headerSize) override;
    MMRESULT waveInAddBuffer(HWAVEIN handle, WAVEHDR* header, std::uint32_t headerSize) override;
    MMRESULT waveInUnprepareHeader(HWAVEIN handle, WAVEHDR* header,
                                   std::uint32_t headerSize) override;
    MMRESULT waveInReset(HWAVEIN handle) override;
    MMRESULT waveInClose(HWAVEIN handle) override;
};
