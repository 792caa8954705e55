#include "capture/portaudio_wave_in.h"

#include "capture/device_name.h"
#include "capture/quiet_audio_libs.h"

#include <portaudio.h>

#include <algorithm>
#include <limits>

namespace {

constexpr double kSampleRate = 8000;

PaStreamParameters MonoInt16(PaDeviceIndex device) {
    PaStreamParameters p{};
    p.device = device;
    p.channelCount = 1;
    p.sampleFormat = paInt16;
    p.suggestedLatency = Pa_GetDeviceInfo(device)->defaultLowInputLatency;
    p.hostApiSpecificStreamInfo = nullptr;
    return p;
}

bool IsOurFormat(const WAVEFORMATEX& f) {
    return f.wFormatTag == WAVE_FORMAT_PCM && f.nChannels == 1 && f.nSamplesPerSec == 8000 &&
           f.wBitsPerSample == 16 && f.nBlockAlign == 2;
}

int FillFromCallback(const void* input, void*, unsigned long frames,
                     const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* filler) {
    static_cast<BlockFiller*>(filler)->Deliver(static_cast<const std::int16_t*>(input), frames);
    return paContinue;
}

} // namespace

namespace {

// The capability record of one input device: its name cut to fit, and
// WAVE_FORMAT_1M16 when it accepts 8000 Hz mono 16-bit capture.
WAVEINCAPSA ProbeCaps(PaDeviceIndex index) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
    WAVEINCAPSA caps{};
    FitDeviceName(info->name, caps.szPname);
    caps.wChannels = static_cast<std::uint16_t>(
        std::min(info->maxInputChannels, int{std::numeric_limits<std::uint16_t>::max()}));
    const PaStreamParameters params = MonoInt16(index);
    if (Pa_IsFormatSupported(&params, nullptr, kSampleRate) == paFormatIsSupported) {
        caps.dwFormats = WAVE_FORMAT_1M16;
    }
    return caps;
}

} // namespace

PortAudioWaveIn::PortAudioWaveIn() {
    QuietAudioLibraries();
    initialised_ = Pa_Initialize() == paNoError;
    if (!initialised_) {
        return;
    }
    const PaDeviceIndex preferred = Pa_GetDefaultInputDevice();
    if (preferred != paNoDevice && Pa_GetDeviceInfo(preferred)->maxInputChannels > 0) {
        inputs_.push_back({preferred, ProbeCaps(preferred), Pa_GetDeviceInfo(preferred)->name});
    }
    for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
        if (i != preferred && Pa_GetDeviceInfo(i)->maxInputChannels > 0) {
            inputs_.push_back({i, ProbeCaps(i), Pa_GetDeviceInfo(i)->name});
        }
    }
}

PortAudioWaveIn::~PortAudioWaveIn() {
    if (open_) {
        EndStream(*open_);
        open_.reset();
    }
    // Terminating while a teardown is stuck would block as long as it does.
    if (initialised_ && !teardown_.Pending()) {
        Pa_Terminate();
    }
}

// WAVE_MAPPER stands for the first input: PortAudio's default where it has
// one.
std::uint32_t PortAudioWaveIn::MappedId(std::uint32_t deviceId) const {
    return deviceId == WAVE_MAPPER ? 0 : deviceId;
}

int PortAudioWaveIn::PortAudioIndex(std::uint32_t deviceId) const {
    const std::uint32_t id = MappedId(deviceId);
    return id < inputs_.size() ? inputs_[id].index : -1;
}

PortAudioWaveIn::OpenDevice* PortAudioWaveIn::Find(HWAVEIN handle) {
    return handle != 0 && open_ && open_->handle == handle ? open_.get() : nullptr;
}

std::uint32_t PortAudioWaveIn::waveInGetNumDevs() {
    return static_cast<std::uint32_t>(inputs_.size());
}

MMRESULT PortAudioWaveIn::waveInGetDevCapsA(std::uint32_t deviceId, WAVEINCAPSA* caps,
                                            std::uint32_t capsSize) {
    if (caps == nullptr || capsSize < sizeof(WAVEINCAPSA)) {
        return MMSYSERR_INVALPARAM;
    }
    const std::uint32_t id = MappedId(deviceId);
    if (id >= inputs_.size()) {
        return MMSYSERR_BADDEVICEID;
    }
    *caps = inputs_[id].caps;
    return MMSYSERR_NOERROR;
}

std::string PortAudioWaveIn::FullDeviceName(std::uint32_t deviceId) {
    const std::uint32_t id = MappedId(deviceId);
    return id < inputs_.size() ? inputs_[id].name : std::string();
}

MMRESULT PortAudioWaveIn::waveInOpen(HWAVEIN* handle, std::uint32_t deviceId,
                                     const WAVEFORMATEX* format, std::uintptr_t, std::uintptr_t,
                                     std::uint32_t openFlags) {
    if (handle == nullptr || format == nullptr) {
        return MMSYSERR_INVALPARAM;
    }
    *handle = 0;
    if (openFlags != CALLBACK_NULL) {
        return MMSYSERR_INVALFLAG;
    }
    if (!IsOurFormat(*format)) {
        return WAVERR_BADFORMAT;
    }
    if (open_ || teardown_.Pending()) {
        return MMSYSERR_ALLOCATED;
    }
    const int index = PortAudioIndex(deviceId);
    if (index < 0) {
        return MMSYSERR_BADDEVICEID;
    }
    auto device = std::make_unique<OpenDevice>();
    device->filler = std::make_shared<BlockFiller>();
    const PaStreamParameters params = MonoInt16(index);
    PaStream* stream = nullptr;
    if (Pa_OpenStream(&stream, &params, nullptr, kSampleRate, kFramesPerCallback, paNoFlag,
                      FillFromCallback, device->filler.get()) != paNoError) {
        return MMSYSERR_ERROR;
    }
    device->stream = stream;
    lastHandle_ = lastHandle_ == std::numeric_limits<HWAVEIN>::max() ? 1 : lastHandle_ + 1;
    device->handle = lastHandle_;
    open_ = std::move(device);
    *handle = open_->handle;
    return MMSYSERR_NOERROR;
}

MMRESULT PortAudioWaveIn::waveInStart(HWAVEIN handle) {
    OpenDevice* device = Find(handle);
    if (device == nullptr || device->stream == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    return Pa_StartStream(static_cast<PaStream*>(device->stream)) == paNoError ? MMSYSERR_NOERROR
                                                                               : MMSYSERR_ERROR;
}

MMRESULT PortAudioWaveIn::waveInPrepareHeader(HWAVEIN handle, WAVEHDR* header,
                                              std::uint32_t headerSize) {
    if (Find(handle) == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    return BlockFiller::Prepare(header, headerSize);
}

MMRESULT PortAudioWaveIn::waveInAddBuffer(HWAVEIN handle, WAVEHDR* header,
                                          std::uint32_t headerSize) {
    OpenDevice* device = Find(handle);
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    return device->filler->Add(header, headerSize);
}

MMRESULT PortAudioWaveIn::waveInUnprepareHeader(HWAVEIN handle, WAVEHDR* header,
                                                std::uint32_t headerSize) {
    OpenDevice* device = Find(handle);
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    return device->filler->Unprepare(header, headerSize);
}

MMRESULT PortAudioWaveIn::waveInReset(HWAVEIN handle) {
    OpenDevice* device = Find(handle);
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    EndStream(*device);
    return MMSYSERR_NOERROR;
}

MMRESULT PortAudioWaveIn::waveInClose(HWAVEIN handle) {
    OpenDevice* device = Find(handle);
    if (device == nullptr) {
        return MMSYSERR_INVALHANDLE;
    }
    EndStream(*device);
    open_.reset();
    return MMSYSERR_NOERROR;
}

// A reset ends the stream rather than pausing it: this program never starts
// a device again, and one bounded teardown is simpler than two.
void PortAudioWaveIn::EndStream(OpenDevice& device) {
    // First cut the callback off from the buffers, so that nothing is
    // written after this returns even if the stream outlives the bound.
    device.filler->Stop();
    if (device.stream == nullptr) {
        return;
    }
    auto* stream = static_cast<PaStream*>(device.stream);
    device.stream = nullptr;
    // The job holds the filler: the callback may run until the close returns.
    teardown_.Run([stream, filler = device.filler] {
        Pa_AbortStream(stream);
        Pa_CloseStream(stream);
    });
}
