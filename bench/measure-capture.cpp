// Measures capture against a live input: the share of input samples that
// land in blocks, and the time from waveInStart to the first completed
// block. Real time cannot be hurried, so this is a plain program rather than
// a benchmark; run it through the test server:
//
//   bash tests/capture/with-pulse-server.sh build/bench/measure-capture [runs]
#include "analysis/block_analysis.h"
#include "analysis/window_tables.h"
#include "capture/block_protocol.h"
#include "capture/device_setup.h"
#include "capture/portaudio_wave_in.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class FirstEntryList final : public DeviceList {
  public:
    void Clear() override { ids_.clear(); }
    void AddItem(const std::string&, std::uint32_t id) override { ids_.push_back(id); }
    int Count() const override { return static_cast<int>(ids_.size()); }
    void Select(int index) override { selected_ = index; }
    int SelectedIndex() const override { return selected_; }
    std::uint32_t DeviceIdAt(int index) const override { return ids_.at(index); }

  private:
    std::vector<std::uint32_t> ids_;
    int selected_ = -1;
};

class PrintedAlerts final : public UserAlerts {
  public:
    void ShowMessage(const std::string& text, const std::string& title, MessageIcon) override {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        failed = true;
    }
    void EndProgram(ExitStatus status) override { std::exit(static_cast<int>(status)); }
    bool failed = false;
};

// Passes every call on and notes when input was started.
class StartStamp final : public WaveIn {
  public:
    explicit StartStamp(WaveIn& inner) : inner_(inner) {}
    std::uint32_t waveInGetNumDevs() override { return inner_.waveInGetNumDevs(); }
    MMRESULT waveInGetDevCapsA(std::uint32_t id, WAVEINCAPSA* caps, std::uint32_t size) override {
        return inner_.waveInGetDevCapsA(id, caps, size);
    }
    MMRESULT waveInOpen(HWAVEIN* h, std::uint32_t id, const WAVEFORMATEX* f, std::uintptr_t cb,
                        std::uintptr_t inst, std::uint32_t flags) override {
        return inner_.waveInOpen(h, id, f, cb, inst, flags);
    }
    MMRESULT waveInStart(HWAVEIN h) override {
        started = Clock::now();
        return inner_.waveInStart(h);
    }
    MMRESULT waveInPrepareHeader(HWAVEIN h, WAVEHDR* hdr, std::uint32_t size) override {
        return inner_.waveInPrepareHeader(h, hdr, size);
    }
    MMRESULT waveInAddBuffer(HWAVEIN h, WAVEHDR* hdr, std::uint32_t size) override {
        return inner_.waveInAddBuffer(h, hdr, size);
    }
    MMRESULT waveInUnprepareHeader(HWAVEIN h, WAVEHDR* hdr, std::uint32_t size) override {
        return inner_.waveInUnprepareHeader(h, hdr, size);
    }
    MMRESULT waveInReset(HWAVEIN h) override { return inner_.waveInReset(h); }
    MMRESULT waveInClose(HWAVEIN h) override { return inner_.waveInClose(h); }

    Clock::time_point started;

  private:
    WaveIn& inner_;
};

struct Run {
    double share;
    double firstBlockMs;
};

// One open, `blocks` passes of the run loop without drawing, one close.
Run Measure(WaveIn& backend, std::int32_t points, int blocks) {
    auto state = std::make_unique<AnalyserState>();
    state->FFTPoints = points;
    WindHamming(*state);
    StartStamp waveIn(backend);
    FirstEntryList devices;
    PrintedAlerts alerts;
    CaptureContext c{*state, waveIn, devices, alerts};
    InitDevices(c);
    if (!OpenInputDevice(c)) {
        std::exit(1);
    }
    std::vector<Clock::time_point> done;
    for (int pass = 0; pass <= blocks && state->hWaveIn != 0; ++pass) {
        QueueBlock(c);
        AnalyseBlock(*state, true, true);
        for (std::int32_t k = 0; k <= points / 2; ++k) {
            BinLevel(*state, k, true);
        }
        WaitBlock(c);
        done.push_back(Clock::now());
        ReleaseBlock(c);
    }
    CloseInputDevice(c);
    if (alerts.failed) {
        std::exit(1);
    }
    // The share counts the blocks after the first over the time they span,
    // so that the start-up delay, reported apart, does not dilute it.
    const double spanned = std::chrono::duration<double>(done.back() - done.front()).count();
    const double share = (done.size() - 1.0) * points / (spanned * 8000);
    const double first =
        std::chrono::duration<double, std::milli>(done.front() - waveIn.started).count();
    return {share, first};
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    PortAudioWaveIn backend;
    struct Size {
        std::int32_t points;
        int blocks;
    };
    std::printf("%6s %4s %8s %16s\n", "N", "run", "share", "first block ms");
    for (const Size size : {Size{64, 600}, Size{1024, 40}, Size{16384, 6}}) {
        for (int run = 1; run <= runs; ++run) {
            const Run r = Measure(backend, size.points, size.blocks);
            std::printf("%6d %4d %8.4f %16.1f\n", size.points, run, r.share, r.firstBlockMs);
            std::fflush(stdout);
        }
    }
}
