// Counts jumps of a steady tone's phase inside blocks while the window's
// thread comes back late once a second, as after a Pause or a message box:
// input lost between blocks is expected, a jump inside a block is a fault.
// Runs the run loop's protocol on the libpulse backend against the test
// server's tone; real time cannot be hurried, so this is a plain program:
//
//   bash tests/capture/with-pulse-server.sh build/bench/measure-stall-breaks
//
// Its arguments, all optional: SECONDS (60), the block size N (1024), the
// stall in milliseconds (200), DEVICE as shown ("Monitor of Tone Speakers").
// The tone's frequency comes from SFFT_TONE_HZ, which the server scripts
// export.
#include "capture/block_protocol.h"
#include "capture/device_setup.h"
#include "capture/pulse_wave_in.h"
#include "tests/capture/tone_breaks.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class NamedEntryList final : public DeviceList {
  public:
    explicit NamedEntryList(std::string wanted) : wanted_(std::move(wanted)) {}
    void Clear() override {
        ids_.clear();
        chosen_ = -1;
    }
    void AddItem(const std::string& name, std::uint32_t id) override {
        if (name == wanted_) {
            chosen_ = static_cast<int>(ids_.size());
        }
        ids_.push_back(id);
    }
    int Count() const override { return static_cast<int>(ids_.size()); }
    void Select(int) override {}
    int SelectedIndex() const override { return chosen_; }
    std::uint32_t DeviceIdAt(int index) const override { return ids_.at(index); }

  private:
    std::string wanted_;
    std::vector<std::uint32_t> ids_;
    int chosen_ = -1;
};

class PrintedAlerts final : public UserAlerts {
  public:
    void ShowMessage(const std::string& text, const std::string& title, MessageIcon) override {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    }
    void EndProgram(ExitStatus status) override { std::exit(static_cast<int>(status)); }
};

bool IsSilent(const std::vector<std::int16_t>& block) {
    return std::all_of(block.begin(), block.end(), [](std::int16_t v) { return v == 0; });
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const std::int32_t points = argc > 2 ? std::atoi(argv[2]) : 1024;
    const auto stall = std::chrono::milliseconds(argc > 3 ? std::atoi(argv[3]) : 200);
    const std::string device = argc > 4 ? argv[4] : "Monitor of Tone Speakers";
    const char* hzText = std::getenv("SFFT_TONE_HZ");
    const double hz = hzText != nullptr ? std::atof(hzText) : 0;
    if (seconds <= 0 || points < 64 || points > kMaxFFTPoints || hz <= 0) {
        std::fprintf(stderr, "usage: measure-stall-breaks [SECONDS [N [STALL_MS [DEVICE]]]], "
                             "with SFFT_TONE_HZ set\n");
        return 2;
    }
    PulseConnectResult why = PulseConnectResult::NoServer;
    const auto backend = PulseWaveIn::Connect(PulseWaveIn::kConnectBound, &why);
    if (backend == nullptr) {
        std::fprintf(stderr, "no sound server\n");
        return 1;
    }
    auto state = std::make_unique<AnalyserState>();
    state->FFTPoints = points;
    NamedEntryList devices(device);
    PrintedAlerts alerts;
    CaptureContext c{*state, *backend, devices, alerts};
    InitDevices(c);
    if (devices.SelectedIndex() < 0) {
        std::fprintf(stderr, "no device \"%s\" in the list\n", device.c_str());
        return 1;
    }
    if (!OpenInputDevice(c)) {
        return 1;
    }
    const auto pass = [&] {
        const std::uint8_t queued = state->PingPongFlag;
        QueueBlock(c);
        WaitBlock(c);
        const std::int16_t* filled = queued == 0 ? state->BufA.data() : state->BufB.data();
        std::vector<std::int16_t> block(filled, filled + points);
        ReleaseBlock(c);
        return block;
    };
    // Past the silence a PipeWire stream starts with, and its fade-in.
    for (int waited = 0; IsSilent(pass()) && state->hWaveIn != 0; ++waited) {
        if (waited == 100) {
            std::fprintf(stderr, "no sound in 100 blocks\n");
            return 1;
        }
    }
    pass();

    int blocks = 0, stalls = 0, brokenBlocks = 0, breaks = 0, serverBreaks = 0;
    const auto start = Clock::now();
    auto lastStall = start;
    while (Clock::now() - start < std::chrono::seconds(seconds) && state->hWaveIn != 0) {
        const auto block = pass();
        if (state->hWaveIn == 0) {
            break;
        }
        ++blocks;
        const auto all = ToneBreaks(block, hz);
        const auto lost = LostInputBreaks(block, hz);
        breaks += static_cast<int>(lost.size());
        brokenBlocks += !lost.empty();
        serverBreaks += static_cast<int>(all.size() - lost.size());
        if (Clock::now() - lastStall >= std::chrono::seconds(1)) {
            std::this_thread::sleep_for(stall);
            lastStall = Clock::now();
            ++stalls;
        }
    }
    const bool stopped = state->hWaveIn == 0;
    CloseInputDevice(c);
    std::printf("%6s %7s %7s %7s %14s %12s %20s\n", "N", "seconds", "blocks", "stalls",
                "broken blocks", "breaks", "at server silence");
    std::printf("%6d %7d %7d %7d %14d %12d %20d\n", points, seconds, blocks, stalls, brokenBlocks,
                breaks, serverBreaks);
    return stopped ? 1 : 0;
}
