// Measures capture against a live input: the share of input samples that
// land in blocks, and the time from waveInOpen (which for libpulse sets up
// the stream) to the first completed block. Real time cannot be hurried, so
// this is a plain program rather than a benchmark; run it through a test
// server:
//
//   bash tests/capture/with-pulse-server.sh build/bench/measure-capture 3 pulse
//
// Its arguments, all optional: RUNS (3), the backend, "portaudio" (which
// records what PULSE_SOURCE names, or the default source) or "pulse", and
// DEVICE, an entry of the device list as shown (entry 0 when not given).
#include "analysis/block_analysis.h"
#include "analysis/window_tables.h"
#include "capture/block_protocol.h"
#include "capture/device_setup.h"
#include "capture/portaudio_wave_in.h"
#include "capture/pulse_wave_in.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Selects the entry shown as `wanted` once it is listed, or keeps the
// first entry when nothing is wanted.
class ChosenEntryList final : public DeviceList {
  public:
    explicit ChosenEntryList(std::string wanted) : wanted_(std::move(wanted)) {}
    void Clear() override {
        ids_.clear();
        selected_ = -1;
    }
    void AddItem(const std::string& name, std::uint32_t id) override {
        if (!wanted_.empty() && name == wanted_) {
            chosen_ = static_cast<int>(ids_.size());
        }
        ids_.push_back(id);
    }
    int Count() const override { return static_cast<int>(ids_.size()); }
    void Select(int index) override { selected_ = wanted_.empty() ? index : chosen_; }
    int SelectedIndex() const override { return selected_; }
    std::uint32_t DeviceIdAt(int index) const override { return ids_.at(index); }
    bool Found() const { return wanted_.empty() || chosen_ >= 0; }

  private:
    std::string wanted_;
    std::vector<std::uint32_t> ids_;
    int chosen_ = -1;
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

// Passes every call on and notes when the device was opened.
class StartStamp final : public WaveIn {
  public:
    explicit StartStamp(WaveIn& inner) : inner_(inner) {}
    std::uint32_t waveInGetNumDevs() override { return inner_.waveInGetNumDevs(); }
    MMRESULT waveInGetDevCapsA(std::uint32_t id, WAVEINCAPSA* caps, std::uint32_t size) override {
        return inner_.waveInGetDevCapsA(id, caps, size);
    }
    std::string FullDeviceName(std::uint32_t id) override { return inner_.FullDeviceName(id); }
    MMRESULT waveInOpen(HWAVEIN* h, std::uint32_t id, const WAVEFORMATEX* f, std::uintptr_t cb,
                        std::uintptr_t inst, std::uint32_t flags) override {
        opened = Clock::now();
        return inner_.waveInOpen(h, id, f, cb, inst, flags);
    }
    MMRESULT waveInStart(HWAVEIN h) override { return inner_.waveInStart(h); }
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

    Clock::time_point opened;

  private:
    WaveIn& inner_;
};

struct Run {
    double share;
    double firstBlockMs;
};

// One open, `blocks` passes of the run loop without drawing, one close.
Run Measure(WaveIn& backend, const std::string& device, std::int32_t points, int blocks) {
    auto state = std::make_unique<AnalyserState>();
    state->FFTPoints = points;
    WindHamming(*state);
    StartStamp waveIn(backend);
    ChosenEntryList devices(device);
    PrintedAlerts alerts;
    CaptureContext c{*state, waveIn, devices, alerts};
    InitDevices(c);
    if (!devices.Found()) {
        std::fprintf(stderr, "no device \"%s\" in the list\n", device.c_str());
        std::exit(1);
    }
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
        std::chrono::duration<double, std::milli>(done.front() - waveIn.opened).count();
    return {share, first};
}

// The backend the arguments name; exits when it cannot be had.
std::unique_ptr<WaveIn> MakeBackend(const std::string& name) {
    if (name == "portaudio") {
        return std::make_unique<PortAudioWaveIn>();
    }
    if (name == "pulse") {
        PulseConnectResult why = PulseConnectResult::NoServer;
        auto backend = PulseWaveIn::Connect(PulseWaveIn::kConnectBound, &why);
        if (backend == nullptr) {
            std::fprintf(stderr, "%s\n",
                         why == PulseConnectResult::NoAnswer ? "the sound server did not answer"
                                                             : "no sound server");
            std::exit(1);
        }
        return backend;
    }
    std::fprintf(stderr, "usage: measure-capture [RUNS] [portaudio|pulse] [DEVICE]\n");
    std::exit(2);
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    const std::string backendName = argc > 2 ? argv[2] : "portaudio";
    const std::string device = argc > 3 ? argv[3] : "";
    const std::unique_ptr<WaveIn> backend = MakeBackend(backendName);
    struct Size {
        std::int32_t points;
        int blocks;
    };
    std::printf("%6s %4s %8s %16s\n", "N", "run", "share", "first block ms");
    for (const Size size : {Size{64, 600}, Size{1024, 40}, Size{16384, 6}}) {
        for (int run = 1; run <= runs; ++run) {
            const Run r = Measure(*backend, device, size.points, size.blocks);
            std::printf("%6d %4d %8.4f %16.1f\n", size.points, run, r.share, r.firstBlockMs);
            std::fflush(stdout);
        }
    }
}
