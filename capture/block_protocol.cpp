#include "capture/block_protocol.h"

#include "capture/header_done.h"

void QueueBlock(CaptureContext& c) {
    AnalyserState& s = c.s;
    WAVEHDR& h = s.WaveHdr;
    h.lpData = reinterpret_cast<char*>(s.PingPongFlag == 0 ? s.BufA.data() : s.BufB.data());
    h.dwBufferLength = 2 * static_cast<std::uint32_t>(s.FFTPoints);
    h.dwFlags.store(0, std::memory_order_relaxed);
    h.wakeUp = c.waitHost != nullptr ? c.waitHost->WakeUp() : HeaderWakeUp{};
    c.waveIn.waveInPrepareHeader(s.hWaveIn, &h, sizeof(WAVEHDR));
    c.waveIn.waveInAddBuffer(s.hWaveIn, &h, sizeof(WAVEHDR));
}

namespace {

std::chrono::nanoseconds BlockDuration(const WAVEHDR& header) {
    const std::int64_t samples = header.dwBufferLength / 2;
    return std::chrono::nanoseconds(samples * 1'000'000'000 / 8000);
}

} // namespace

std::chrono::nanoseconds BlockWaitBound(const WAVEHDR& header) {
    return BlockDuration(header) + kDeviceSilenceAllowance;
}

std::chrono::nanoseconds WaitBound(const AnalyserState& s) {
    return s.AwaitingFirstBlock ? BlockDuration(s.WaveHdr) + kFirstBlockAllowance
                                : BlockWaitBound(s.WaveHdr);
}

namespace {

// Sleeps until the header is done (true) or the deadline passes (false):
// on the header alone, or inside the host's loop, which the device side
// wakes through the header's wakeUp.
bool SleepUntilDone(CaptureContext& c, std::chrono::steady_clock::time_point deadline) {
    const WAVEHDR& h = c.s.WaveHdr;
    if (c.waitHost == nullptr) {
        return WaitHeaderDone(h, deadline);
    }
    for (;;) {
        if (HeaderIsDone(h)) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        c.waitHost->ServeUntil(deadline);
    }
}

} // namespace

void WaitBlock(CaptureContext& c) {
    AnalyserState& s = c.s;
    if (s.hWaveIn == 0) {
        return;
    }
    // The thread sleeps until the device side marks the header done. A
    // window's host may serve its window system meanwhile, but no handler
    // of the user's runs, so none meets a buffer in use.
    const auto deadline = std::chrono::steady_clock::now() + WaitBound(s);
    if (SleepUntilDone(c, deadline)) {
        s.AwaitingFirstBlock = false;
        return;
    }
    // The device has stopped (unplugged, or its server died or hung). Cut it
    // off before telling the user: the message box pumps events, and nothing
    // may write into the buffers meanwhile.
    c.waveIn.waveInReset(s.hWaveIn);
    c.waveIn.waveInClose(s.hWaveIn);
    s.hWaveIn = 0;
    c.alerts.ShowMessage("Wave input device stopped recording!!", "Woops", MessageIcon::Warning);
}

void ReleaseBlock(CaptureContext& c) {
    AnalyserState& s = c.s;
    c.waveIn.waveInUnprepareHeader(s.hWaveIn, &s.WaveHdr, sizeof(WAVEHDR));
    s.PingPongFlag = static_cast<std::uint8_t>(1 - s.PingPongFlag);
}
