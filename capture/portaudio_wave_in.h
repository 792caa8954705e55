// The wave-input backend on PortAudio's ALSA host API: hardware devices
// directly, and PipeWire or PulseAudio through ALSA's "pulse" and "default"
// devices.
//
// Device ids count PortAudio's input-capable devices: PortAudio's default
// input first, so that the entry selected at start is the desktop's default
// input, then the others in PortAudio's order. A device offers
// WAVE_FORMAT_1M16 when it accepts 8000 Hz mono 16-bit capture. An open
// device runs a callback stream of 64-frame callbacks that fill the queued
// header (BlockFiller).
#pragma once

#include "capture/block_filler.h"
#include "capture/bounded_teardown.h"
#include "capture/wave_in.h"

#include <chrono>
#include <memory>
#include <vector>

class PortAudioWaveIn final : public WaveIn {
  public:
    // How long a reset or close waits for PortAudio to stop and close the
    // stream before it abandons the teardown.
    static constexpr std::chrono::milliseconds kTeardownBound{500};
    static constexpr unsigned long kFramesPerCallback = 64;

    // Silences ALSA's and JACK's chatter, initialises PortAudio, lists the
    // input devices and probes each for our format. With no audio system
    // every count is 0 and every open fails. Everything that can block on
    // an audio server happens here, so that a caller can bound it by
    // constructing the backend on a thread of its own.
    PortAudioWaveIn();
    // Closes an open device. Terminates PortAudio unless a teardown is
    // still stuck in it.
    ~PortAudioWaveIn() override;
    PortAudioWaveIn(const PortAudioWaveIn&) = delete;
    PortAudioWaveIn& operator=(const PortAudioWaveIn&) = delete;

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

    // True while an abandoned teardown is still blocked inside PortAudio.
    bool TeardownPending() const { return teardown_.Pending(); }

  private:
    struct OpenDevice {
        HWAVEIN handle = 0;
        void* stream = nullptr; // PaStream*, null once torn down
        // Shared with the stream's callback and with a teardown that may
        // outlive this record.
        std::shared_ptr<BlockFiller> filler;
    };

    std::uint32_t MappedId(std::uint32_t deviceId) const;
    // PortAudio's device index for one of our ids, or -1.
    int PortAudioIndex(std::uint32_t deviceId) const;
    OpenDevice* Find(HWAVEIN handle);
    void EndStream(OpenDevice& device);

    struct Input {
        int index = -1;     // PortAudio's device index
        WAVEINCAPSA caps{}; // name and formats, probed once
        std::string name;   // whole, where caps holds 32 bytes of it
    };

    bool initialised_ = false;
    std::vector<Input> inputs_; // one per device id
    std::unique_ptr<OpenDevice> open_;
    HWAVEIN lastHandle_ = 0;
    BoundedTeardown teardown_{kTeardownBound};
};
