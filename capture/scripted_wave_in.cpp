#include "capture/scripted_wave_in.h"

#include "capture/device_name.h"

#include <chrono>

ScriptedWaveIn::ScriptedWaveIn(DeviceScript script) : script_(std::move(script)) {}

ScriptedWaveIn::~ScriptedWaveIn() {
    StopDevice();
}

MMRESULT ScriptedWaveIn::Log(WaveCall call) {
    calls_.push_back(call);
    return call.result;
}

std::uint32_t ScriptedWaveIn::waveInGetNumDevs() {
    calls_.push_back({WaveOp::GetNumDevs});
    return static_cast<std::uint32_t>(script_.devices.size());
}

MMRESULT ScriptedWaveIn::waveInGetDevCapsA(std::uint32_t deviceId, WAVEINCAPSA* caps,
                                           std::uint32_t capsSize) {
    WaveCall call{WaveOp::GetDevCaps, 0, deviceId};
    call.size = capsSize;
    if (caps == nullptr || capsSize < sizeof(WAVEINCAPSA)) {
        call.result = MMSYSERR_INVALPARAM;
    } else if (deviceId >= script_.devices.size()) {
        call.result = MMSYSERR_BADDEVICEID;
    } else {
        *caps = WAVEINCAPSA{};
        FitDeviceName(script_.devices[deviceId].name, caps->szPname);
        caps->dwFormats = script_.devices[deviceId].formats;
        caps->wChannels = 1;
    }
    return Log(call);
}

std::string ScriptedWaveIn::FullDeviceName(std::uint32_t deviceId) {
    return deviceId < script_.devices.size() ? script_.devices[deviceId].name : std::string();
}

MMRESULT ScriptedWaveIn::waveInOpen(HWAVEIN* handle, std::uint32_t deviceId,
                                    const WAVEFORMATEX* format, std::uintptr_t, std::uintptr_t,
                                    std::uint32_t openFlags) {
    WaveCall call{WaveOp::Open, 0, deviceId};
    const bool known =
        deviceId == WAVE_MAPPER ? !script_.devices.empty() : deviceId < script_.devices.size();
    if (handle == nullptr || format == nullptr) {
        call.result = MMSYSERR_INVALPARAM;
    } else if (openFlags != CALLBACK_NULL) {
        call.result = MMSYSERR_INVALFLAG;
    } else if (handle_ != 0) {
        call.result = MMSYSERR_ALLOCATED;
    } else if (!known) {
        call.result = MMSYSERR_BADDEVICEID;
    } else if (script_.openFails || format->wFormatTag != WAVE_FORMAT_PCM ||
               format->nChannels != 1 || format->nSamplesPerSec != 8000 ||
               format->wBitsPerSample != 16) {
        call.result = script_.openFails ? MMSYSERR_ERROR : WAVERR_BADFORMAT;
    } else {
        handle_ = ++lastHandle_;
        filler_ = std::make_unique<BlockFiller>();
        call.handle = handle_;
    }
    if (handle != nullptr) {
        *handle = call.handle;
    }
    return Log(call);
}

MMRESULT ScriptedWaveIn::waveInStart(HWAVEIN handle) {
    WaveCall call{WaveOp::Start, handle};
    if (handle == 0 || handle != handle_) {
        call.result = MMSYSERR_INVALHANDLE;
    } else if (!thread_.joinable()) {
        stopRequested_ = false;
        thread_ = std::thread([this] { Record(); });
    }
    return Log(call);
}

namespace {

WaveCall HeaderCall(WaveOp op, HWAVEIN handle, const WAVEHDR* header, std::uint32_t size) {
    WaveCall call{op, handle};
    if (header != nullptr) {
        call.data = header->lpData;
        call.length = header->dwBufferLength;
    }
    call.size = size;
    return call;
}

} // namespace

MMRESULT ScriptedWaveIn::waveInPrepareHeader(HWAVEIN handle, WAVEHDR* header,
                                             std::uint32_t headerSize) {
    WaveCall call = HeaderCall(WaveOp::Prepare, handle, header, headerSize);
    call.result = handle == 0 || handle != handle_ ? MMSYSERR_INVALHANDLE
                                                   : BlockFiller::Prepare(header, headerSize);
    return Log(call);
}

MMRESULT ScriptedWaveIn::waveInAddBuffer(HWAVEIN handle, WAVEHDR* header,
                                         std::uint32_t headerSize) {
    WaveCall call = HeaderCall(WaveOp::AddBuffer, handle, header, headerSize);
    call.result =
        handle == 0 || handle != handle_ ? MMSYSERR_INVALHANDLE : filler_->Add(header, headerSize);
    return Log(call);
}

MMRESULT ScriptedWaveIn::waveInUnprepareHeader(HWAVEIN handle, WAVEHDR* header,
                                               std::uint32_t headerSize) {
    WaveCall call = HeaderCall(WaveOp::Unprepare, handle, header, headerSize);
    call.result = handle == 0 || handle != handle_ ? MMSYSERR_INVALHANDLE
                                                   : filler_->Unprepare(header, headerSize);
    return Log(call);
}

MMRESULT ScriptedWaveIn::waveInReset(HWAVEIN handle) {
    WaveCall call{WaveOp::Reset, handle};
    if (handle == 0 || handle != handle_) {
        call.result = MMSYSERR_INVALHANDLE;
    } else {
        filler_->Stop();
        StopDevice();
    }
    return Log(call);
}

MMRESULT ScriptedWaveIn::waveInClose(HWAVEIN handle) {
    WaveCall call{WaveOp::Close, handle};
    if (handle == 0 || handle != handle_) {
        call.result = MMSYSERR_INVALHANDLE;
    } else {
        filler_->Stop();
        StopDevice();
        handle_ = 0;
    }
    return Log(call);
}

void ScriptedWaveIn::StopDevice() {
    if (!thread_.joinable()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

// The device thread: one delivery per period, paced against the clock so
// that late wake-ups catch up instead of slowing the device down.
void ScriptedWaveIn::Record() {
    using Clock = std::chrono::steady_clock;
    std::vector<std::int16_t> chunk(script_.framesPerDelivery);
    std::uint64_t n = 0;
    const auto start = Clock::now() + script_.wakeUp;
    std::unique_lock lock(mutex_);
    if (wake_.wait_until(lock, start, [&] { return stopRequested_; })) {
        return;
    }
    while (!stopRequested_) {
        if (n >= script_.stallAfter) {
            wake_.wait(lock, [&] { return stopRequested_; });
            break;
        }
        const std::size_t count =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), script_.stallAfter - n));
        for (std::size_t i = 0; i < count; ++i) {
            chunk[i] = script_.signal(n + i);
        }
        if (script_.samplesPerSecond > 0) {
            // The samples exist once their period has passed.
            const auto due =
                start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                            static_cast<double>(n + count) / script_.samplesPerSecond));
            if (wake_.wait_until(lock, due, [&] { return stopRequested_; })) {
                break;
            }
        }
        filler_->Deliver(chunk.data(), count);
        n += count;
        produced_.store(n, std::memory_order_release);
        if (script_.samplesPerSecond <= 0) {
            lock.unlock();
            std::this_thread::yield();
            lock.lock();
        }
    }
}
