// Measures the wake-up of the block wait: the time from the device side
// marking the queued header done to WaitBlock returning, over many blocks,
// with the scripted device thread or with a real backend. Real time cannot
// be hurried, so this is a plain program rather than a benchmark:
//
//   build/bench/measure-wake scripted [blocks]
//   bash tests/capture/with-pulse-server.sh build/bench/measure-wake portaudio [blocks]
//
// A watcher thread spins on the header's done bit to stamp the moment it is
// set; the waiting thread stamps its return. The watcher costs one core for
// the run, which only makes the figures pessimistic.
#include "capture/block_protocol.h"
#include "capture/device_setup.h"
#include "capture/portaudio_wave_in.h"
#include "capture/scripted_wave_in.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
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

inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Stamps the moment the done bit of round `armed` appears.
class DoneWatcher {
  public:
    explicit DoneWatcher(const WAVEHDR& header) : header_(header), thread_([this] { Watch(); }) {}
    ~DoneWatcher() {
        quit_ = true;
        thread_.join();
    }

    void Arm(int round) { armed_.store(round, std::memory_order_release); }

    // The stamp of `round`, once the watcher has taken it.
    Clock::time_point StampOf(int round) const {
        while (seen_.load(std::memory_order_acquire) != round) {
            std::this_thread::yield();
        }
        return stamp_;
    }

  private:
    void Watch() {
        while (!quit_.load(std::memory_order_relaxed)) {
            const int round = armed_.load(std::memory_order_acquire);
            if (round != seen_.load(std::memory_order_relaxed) &&
                (header_.dwFlags.load(std::memory_order_acquire) & WHDR_DONE) != 0) {
                stamp_ = Clock::now();
                seen_.store(round, std::memory_order_release);
            }
            SpinPause();
        }
    }

    const WAVEHDR& header_;
    std::atomic<int> armed_{0};
    std::atomic<int> seen_{0};
    std::atomic<bool> quit_{false};
    Clock::time_point stamp_;
    std::thread thread_;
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
    std::vector<double> delaysMs;
    int watcherLate = 0;
    {
        DoneWatcher watcher(state->WaveHdr);
        // The first blocks come while the stream settles; leave them out.
        constexpr int kWarmUp = 20;
        for (int round = 1; round <= blocks + kWarmUp; ++round) {
            QueueBlock(c);
            watcher.Arm(round);
            WaitBlock(c);
            const auto returned = Clock::now();
            const auto done = watcher.StampOf(round);
            ReleaseBlock(c);
            if (round <= kWarmUp) {
                continue;
            }
            if (done > returned) {
                ++watcherLate; // the watcher was descheduled: no honest figure
                continue;
            }
            delaysMs.push_back(std::chrono::duration<double, std::milli>(returned - done).count());
        }
    }
    CloseInputDevice(c);
    std::printf("%-10s N=%-6d blocks=%-5zu median %.3f ms  p99 %.3f ms  max %.3f ms"
                "  (watcher late %d)\n",
                name, points, delaysMs.size(), Percentile(delaysMs, 0.5),
                Percentile(delaysMs, 0.99), Percentile(delaysMs, 1.0), watcherLate);
}

} // namespace

int main(int argc, char** argv) {
    const std::string which = argc > 1 ? argv[1] : "scripted";
    const int blocks = argc > 2 ? std::atoi(argv[2]) : 1200;
    constexpr std::int32_t kPoints = 64; // the most wake-ups per second
    if (which == "scripted") {
        DeviceScript script;
        script.devices = {{"scripted"}};
        ScriptedWaveIn backend(script);
        Measure("scripted", backend, kPoints, blocks);
    } else if (which == "portaudio") {
        PortAudioWaveIn backend;
        Measure("portaudio", backend, kPoints, blocks);
    } else {
        std::fprintf(stderr, "usage: measure-wake scripted|portaudio [blocks]\n");
        return 2;
    }
}
