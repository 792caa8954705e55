// The wave-input backend on a sound server that speaks PulseAudio's
// protocol: PulseAudio itself, or PipeWire through pipewire-pulse.
//
// Device ids count the server's sources as the desktop's sound settings
// show them: the server's default source first, then the other sources that
// are not monitors (microphones, line inputs), then the monitors of sinks
// ("Monitor of ..."), which record what the computer plays. Each is named by
// the description the server gives it and opened by its source name. The
// list is taken once, when connecting. The server converts whatever a source
// records to 8000 Hz mono 16-bit, so every source offers WAVE_FORMAT_1M16;
// WAVE_MAPPER opens entry 0.
//
// libpulse runs a thread of its own (a threaded mainloop). Every call into
// libpulse from the caller's thread holds the mainloop's lock and returns at
// once; every callback copies what it needs and returns. An open device runs
// one record stream whose data fills the queued header (BlockFiller).
#pragma once

#include "capture/block_filler.h"
#include "capture/bounded_teardown.h"
#include "capture/wave_in.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

enum class PulseConnectResult {
    Connected, // the server answered and listed its sources
    NoServer,  // nothing to talk to: no socket, refused, or the connection failed
    NoAnswer,  // a server is there but did not answer within the bound (frozen)
};

class PulseWaveIn final : public WaveIn {
  public:
    // How long the program waits for a server at start-up.
    static constexpr std::chrono::milliseconds kConnectBound{2000};
    // How long an open waits for the server to set up the record stream.
    static constexpr std::chrono::milliseconds kOpenBound{2000};
    // How long a reset, close or destruction waits for libpulse before it
    // abandons the teardown to a thread of its own.
    static constexpr std::chrono::milliseconds kTeardownBound{500};

    // Connects to the user's sound server (never starting one) and lists
    // its sources, all within `bound`; no libpulse call is left running on
    // the caller's thread when it returns. Null unless connected; *why, when
    // given, says which of the three outcomes it was.
    static std::unique_ptr<PulseWaveIn> Connect(std::chrono::milliseconds bound,
                                                PulseConnectResult* why);

    // Closes an open device and disconnects, each within kTeardownBound.
    ~PulseWaveIn() override;
    PulseWaveIn(const PulseWaveIn&) = delete;
    PulseWaveIn& operator=(const PulseWaveIn&) = delete;

    std::uint32_t waveInGetNumDevs() override;
    MMRESULT waveInGetDevCapsA(std::uint32_t deviceId, WAVEINCAPSA* caps,
                               std::uint32_t capsSize) override;
    std::string FullDeviceName(std::uint32_t deviceId) override;
    // Fails (handle 0) when the source is gone, the server has died, the
    // stream is not recording within kOpenBound, or the server connected it
    // to any source other than the chosen one. A stream that the server
    // moves elsewhere later delivers nothing more, so the block wait reports
    // the device lost.
    MMRESULT waveInOpen(HWAVEIN* handle, std::uint32_t deviceId, const WAVEFORMATEX* format,
                        std::uintptr_t callback, std::uintptr_t instance,
                        std::uint32_t openFlags) override;
    MMRESULT waveInStart(HWAVEIN handle) override;
    MMRESULT waveInPrepareHeader(HWAVEIN handle, WAVEHDR* header,
                                 std::uint32_t headerSize) override;
    // Asks the server for fragments that suit the block's length when that
    // differs from the last block's.
    MMRESULT waveInAddBuffer(HWAVEIN handle, WAVEHDR* header, std::uint32_t headerSize) override;
    MMRESULT waveInUnprepareHeader(HWAVEIN handle, WAVEHDR* header,
                                   std::uint32_t headerSize) override;
    MMRESULT waveInReset(HWAVEIN handle) override;
    MMRESULT waveInClose(HWAVEIN handle) override;

    // The server's fragment size, in bytes, for blocks of blockBytes.
    static std::uint32_t FragmentBytes(std::uint32_t blockBytes);

    // True while an abandoned teardown is still inside libpulse.
    bool TeardownPending() const { return teardown_.Pending(); }

  private:
    struct Source {
        std::string name; // the server's key for it
        std::string description;
        bool monitor = false;
        std::uint16_t channels = 0;
    };
    // What the stream's callbacks work on; shared with a teardown that may
    // outlive the open device. Touched only on libpulse's thread, but for
    // the filler.
    struct Recording {
        BlockFiller filler;
        std::array<std::int16_t, BlockFiller::kCarryCapacity> staging{};
        std::string source; // the server's name of the chosen source
        // Set for good once the server has put the stream on another source:
        // its input is never the user's choice, so none of it is delivered.
        bool elsewhere = false;
    };
    struct OpenDevice {
        HWAVEIN handle = 0;
        pa_stream* stream = nullptr; // null once torn down
        std::shared_ptr<Recording> recording;
        std::uint32_t fragmentBytes = 0; // asked of the server last
    };

    PulseWaveIn();
    static void OnReadable(pa_stream* stream, std::size_t bytes, void* recording);
    static void OnMoved(pa_stream* stream, void* recording);
    PulseConnectResult ConnectAndList(std::chrono::milliseconds bound);
    const Source* SourceFor(std::uint32_t deviceId) const;
    OpenDevice* Find(HWAVEIN handle);
    void AskForFragments(OpenDevice& device, std::uint32_t fragmentBytes);
    void EndStream(OpenDevice& device);

    pa_threaded_mainloop* mainloop_ = nullptr;
    pa_context* context_ = nullptr;
    std::vector<Source> sources_; // in device id order
    std::unique_ptr<OpenDevice> open_;
    HWAVEIN lastHandle_ = 0;
    BoundedTeardown teardown_{kTeardownBound};
};
