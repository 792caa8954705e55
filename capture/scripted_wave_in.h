// A wave-input backend that plays a script, for tests of the capture code
// and of the window without a sound card.
//
// It offers devices with given names and format flags, an open that can be
// made to fail, and a device thread that records a given signal into the
// queued header at a given pace, or stalls after a given number of samples.
// Every call is logged with its arguments for checks of call order.
#pragma once

#include "capture/block_filler.h"
#include "capture/wave_in.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct ScriptedDevice {
    std::string name;
    std::uint32_t formats = WAVE_FORMAT_1M16;
};

struct DeviceScript {
    std::vector<ScriptedDevice> devices;
    bool openFails = false;
    // Sample n of the device's input, counted from waveInStart, whether or
    // not a header was queued to take it.
    std::function<std::int16_t(std::uint64_t n)> signal = [](std::uint64_t) {
        return std::int16_t{0};
    };
    // The device's pace; 0 records as fast as the thread runs.
    double samplesPerSecond = 8000;
    // Samples handed over per delivery, like a driver's period.
    std::size_t framesPerDelivery = 64;
    // The device falls silent for good after this many samples.
    std::uint64_t stallAfter = std::numeric_limits<std::uint64_t>::max();
    // How long after waveInStart the first sample exists, like a source
    // that has to wake up first; nothing is delivered before.
    std::chrono::milliseconds wakeUp{0};
};

enum class WaveOp {
    GetNumDevs,
    GetDevCaps,
    Open,
    Start,
    Prepare,
    AddBuffer,
    Unprepare,
    Reset,
    Close
};

struct WaveCall {
    WaveOp op;
    HWAVEIN handle = 0;         // the handle passed (Open: the handle written)
    std::uint32_t deviceId = 0; // GetDevCaps, Open
    const char* data = nullptr; // Prepare, AddBuffer, Unprepare: the header's lpData
    std::uint32_t length = 0;   // Prepare, AddBuffer, Unprepare: its dwBufferLength
    std::uint32_t size = 0;     // the size argument, where there is one
    MMRESULT result = MMSYSERR_NOERROR;
};

class ScriptedWaveIn final : public WaveIn {
  public:
    explicit ScriptedWaveIn(DeviceScript script);
    ~ScriptedWaveIn() override;
    ScriptedWaveIn(const ScriptedWaveIn&) = delete;
    ScriptedWaveIn& operator=(const ScriptedWaveIn&) = delete;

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

    const std::vector<WaveCall>& Calls() const { return calls_; }
    bool IsOpen() const { return handle_ != 0; }
    // The device thread is recording (started and not reset).
    bool IsRunning() const { return thread_.joinable(); }
    // Samples the device has produced since the start, delivered or dropped.
    std::uint64_t SamplesProduced() const { return produced_.load(std::memory_order_acquire); }

  private:
    MMRESULT Log(WaveCall call);
    void Record();
    void StopDevice();

    DeviceScript script_;
    std::vector<WaveCall> calls_;
    HWAVEIN handle_ = 0;
    HWAVEIN lastHandle_ = 0;
    std::unique_ptr<BlockFiller> filler_;

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopRequested_ = false;
    std::atomic<std::uint64_t> produced_{0};
};
