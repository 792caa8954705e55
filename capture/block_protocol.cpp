#include "capture/block_protocol.h"

namespace {

// Tells the core it is spinning, which saves power and lets a sibling
// hyper-thread run; the poll itself never sleeps.
inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

} // namespace

void QueueBlock(CaptureContext& c) {
    AnalyserState& s = c.s;
    WAVEHDR& h = s.WaveHdr;
    h.lpData = reinterpret_cast<char*>(s.PingPongFlag == 0 ? s.BufA.data() : s.BufB.data());
    h.dwBufferLength = 2 * static_cast<std::uint32_t>(s.FFTPoints);
    h.dwFlags.store(0, std::memory_order_relaxed);
    c.waveIn.waveInPrepareHeader(s.hWaveIn, &h, sizeof(WAVEHDR));
    c.waveIn.waveInAddBuffer(s.hWaveIn, &h, sizeof(WAVEHDR));
}

std::chrono::nanoseconds BlockWaitBound(const WAVEHDR& header) {
    const std::int64_t samples = header.dwBufferLength / 2;
    return std::chrono::nanoseconds(samples * 1'000'000'000 / 8000) + kDeviceSilenceAllowance;
}

void WaitBlock(CaptureContext& c) {
    AnalyserState& s = c.s;
    const auto deadline = std::chrono::steady_clock::now() + BlockWaitBound(s.WaveHdr);
    while (s.hWaveIn != 0) {
        if ((s.WaveHdr.dwFlags.load(std::memory_order_acquire) & WHDR_DONE) != 0) {
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // The device has stopped (unplugged, or its server died or hung).
            // Cut it off before telling the user: the message box pumps
            // events, and nothing may write into the buffers meanwhile.
            c.waveIn.waveInReset(s.hWaveIn);
            c.waveIn.waveInClose(s.hWaveIn);
            s.hWaveIn = 0;
            c.alerts.ShowMessage("Wave input device stopped recording!!", "Woops",
                                 MessageIcon::Warning);
            return;
        }
        SpinPause();
    }
}

void ReleaseBlock(CaptureContext& c) {
    AnalyserState& s = c.s;
    c.waveIn.waveInUnprepareHeader(s.hWaveIn, &s.WaveHdr, sizeof(WAVEHDR));
    s.PingPongFlag = static_cast<std::uint8_t>(1 - s.PingPongFlag);
}
