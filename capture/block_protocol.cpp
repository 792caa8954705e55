#include "capture/block_protocol.h"

#include "capture/header_done.h"

void QueueBlock(CaptureContext& c) {
    AnalyserState& s = c.s;
    WAVEHDR& h = s.WaveHdr;
    h.lpData = reinterpret_cast<char*>(s.PingPongFlag == 0 ? s.BufA.data() : s.BufB.data());
    h.dwBufferLength = 2 * static_cast<std::uint32_t>(s.FFTPoints);
    h.dwFlags.store(0, std::memory_order_relaxed);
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

void WaitBlock(CaptureContext& c) {
    AnalyserState& s = c.s;
    if (s.hWaveIn == 0) {
        return;
    }
    // The thread sleeps until the device side marks the header done; no
    // events are pumped meanwhile, so no handler meets a buffer in use.
    const auto deadline = std::chrono::steady_clock::now() + WaitBound(s);
    if (WaitHeaderDone(s.WaveHdr, deadline)) {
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
