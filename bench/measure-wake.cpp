// Measures the wake-up of the block wait: the time from the device side
// marking the queued header done to WaitBlock returning, over many blocks,
// with the scripted device thread or with a real backend. The device side
// stamps the header (its `reserved` field) as it marks it done. Real time
// cannot be hurried, so this is a plain program rather than a benchmark:
//
//   build/bench/measure-wake scripted [blocks]
//   bash tests/capture/with-pulse-server.sh build/bench/measure-wake pulse [blocks]
//   bash tests/capture/with-pulse-server.sh build/bench/measure-wake portaudio [blocks]
#include "capture/block_protocol.h"
#include "capture/device_setup.h"
#include "capture/portaudio_wave_in.h"
#include "capture/pulse_wave_in.h"
#include "capture/scripted_wave_in.h"

#include <algorithm>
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

class ExitingAlerts final : public UserAlerts {
  public:
    void ShowMessage(const std::string& text, const std::string& title, MessageIcon) override {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        std::exit(1);
    }
    void EndProgram(ExitStatus) override { std::exit(1); }
};

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

void Measure(const char* name, WaveIn& backend, std::int32_t points, int blocks) {
    auto state = std::make_unique<AnalyserState>();
    state->FFTPoints = points;
    FirstEntryList devices;
    ExitingAlerts alerts;
    CaptureContext c{*state, backend, devices, alerts};
    InitDevices(c);
    if (!OpenInputDevice(c)) {
        std::exit(1);
    }
    const auto now = [] { return Clock::now().time_since_epoch() / std::chrono::nanoseconds(1); };
    std::vector<double> delaysMs;
    int doneBeforeTheWait = 0; // filled at once from what the device already held
    // The first blocks come while the stream settles; leave them out.
    constexpr int kWarmUp = 20;
    for (int round = 1; round <= blocks + kWarmUp; ++round) {
        QueueBlock(c);
        const auto waitFrom = now();
        WaitBlock(c);
        const auto returned = now();
        const auto marked = static_cast<std::int64_t>(state->WaveHdr.reserved);
        ReleaseBlock(c);
        if (round <= kWarmUp) {
            continue;
        }
        if (marked < waitFrom) {
            ++doneBeforeTheWait;
        } else {
            delaysMs.push_back(static_cast<double>(returned - marked) / 1e6);
        }
    }
    CloseInputDevice(c);
    if (delaysMs.empty()) {
        std::printf("%-10s N=%-6d every block was done before the wait\n", name, points);
        return;
    }
    std::printf("%-10s N=%-6d woken %-5zu median %.3f ms  p99 %.3f ms  max %.3f ms"
                "  (done before the wait: %d)\n",
                name, points, delaysMs.size(), Percentile(delaysMs, 0.5),
                Percentile(delaysMs, 0.99), Percentile(delaysMs, 1.0), doneBeforeTheWait);
}

} // namespace

int main(int argc, char** argv) {
    const std::string which = argc > 1 ? argv[1] : "scripted";
    const int blocks = std::max(argc > 2 ? std::atoi(argv[2]) : 1200, 1);
    constexpr std::int32_t kPoints = 64; // the most wake-ups per second
    if (which == "scripted") {
        DeviceScript script;
        script.devices = {{"scripted"}};
        ScriptedWaveIn backend(script);
        Measure("scripted", backend, kPoints, blocks);
    } else if (which == "pulse") {
        const auto backend = PulseWaveIn::Connect(PulseWaveIn::kConnectBound, nullptr);
        if (!backend) {
            std::fprintf(stderr, "no sound server answered\n");
            return 1;
        }
        Measure("pulse", *backend, kPoints, blocks);
    } else if (which == "portaudio") {
        PortAudioWaveIn backend;
        Measure("portaudio", backend, kPoints, blocks);
    } else {
        std::fprintf(stderr, "usage: measure-wake scripted|pulse|portaudio [blocks]\n");
        return 2;
    }
}
