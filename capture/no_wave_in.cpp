#include "capture/no_wave_in.h"

std::uint32_t NoWaveIn::waveInGetNumDevs() {
    return 0;
}

MMRESULT NoWaveIn::waveInGetDevCapsA(std::uint32_t, WAVEINCAPSA*, std::uint32_t) {
    return MMSYSERR_BADDEVICEID;
}

std::string NoWaveIn::FullDeviceName(std::uint32_t) {
    return {};
}

MMRESULT NoWaveIn::waveInOpen(HWAVEIN* handle, std::uint32_t, const WAVEFORMATEX*, std::uintptr_t,
                              std::uintptr_t, std::uint32_t) {
    if (handle == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    *handle = 0;
    return MMSYSERR_BADDEVICEID;
}

MMRESULT NoWaveIn::waveInStart(HWAVEIN) {
    return MMSYSERR_INVALHANDLE;
}

MMRESULT NoWaveIn::waveInPrepareHeader(HWAVEIN, WAVEHDR*, std::uint32_t) {
    return MMSYSERR_INVALHANDLE;
}

MMRESULT NoWaveIn::waveInAddBuffer(HWAVEIN, WAVEHDR*, std::uint32_t) {
    return MMSYSERR_INVALHANDLE;
}

MMRESULT NoWaveIn::waveInUnprepareHeader(HWAVEIN, WAVEHDR*, std::uint32_t) {
    return MMSYSERR_INVALHANDLE;
}

MMRESULT NoWaveIn::waveInReset(HWAVEIN) {
    return MMSYSERR_INVALHANDLE;
}

MMRESULT NoWaveIn::waveInClose(HWAVEIN) {
    return MMSYSERR_INVALHANDLE;
}
