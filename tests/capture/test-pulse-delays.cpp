// The run loop's protocol against a real, private sound server when either
// side is slow: a window thread that comes back late between blocks (a
// Pause, a message box, a long pump), and a source that wakes slowly at the
// open (a sink suspended while idle). Run through with-pulse-server.sh or
// with-pipewire-server.sh, as test-pulse-real.cpp is.
#include "build_purpose.h"
#include "capture/block_protocol.h"
#include "capture/device_setup.h"
#include "capture/pulse_wave_in.h"
#include "recorders.h"
#include "server_stream_tap.h"
#include "tone_breaks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

// The output of a shell command, or "" when it could not run.
std::string CommandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 256> chunk{};
        while (std::fgets(chunk.data(), chunk.size(), pipe) != nullptr) {
            out += chunk.data();
        }
        pclose(pipe);
    }
    return out;
}

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// A libpulse backend on the test server, the state the window would own,
// and the capture procedures' context over both.
struct DelayCapture : testing::Test {
    void Connect() {
        PulseConnectResult why = PulseConnectResult::NoServer;
        waveIn = PulseWaveIn::Connect(PulseWaveIn::kConnectBound, &why);
        ASSERT_EQ(why, PulseConnectResult::Connected);
        ASSERT_NE(waveIn, nullptr);
        context = std::make_unique<CaptureContext>(*state, *waveIn, devices, alerts);
    }

    // Lists the devices and opens the one shown as `shown`.
    void Open(const std::string& shown, std::int32_t points) {
        state->FFTPoints = points;
        InitDevices(*context);
        const auto entry = std::find_if(devices.entries.begin(), devices.entries.end(),
                                        [&](const auto& e) { return e.name == shown; });
        ASSERT_NE(entry, devices.entries.end()) << shown;
        devices.Select(static_cast<int>(entry - devices.entries.begin()));
        ASSERT_TRUE(OpenInputDevice(*context));
    }

    // One pass of the run loop without analysis or drawing: the block it
    // completed.
    std::vector<std::int16_t> Pass() {
        const std::uint8_t queued = state->PingPongFlag;
        QueueBlock(*context);
        WaitBlock(*context);
        const std::int16_t* filled = queued == 0 ? state->BufA.data() : state->BufB.data();
        std::vector<std::int16_t> block(filled, filled + state->FFTPoints);
        ReleaseBlock(*context);
        return block;
    }

    std::unique_ptr<AnalyserState> state = std::make_unique<AnalyserState>();
    std::unique_ptr<PulseWaveIn> waveIn;
    RecordingDeviceList devices;
    RecordingAlerts alerts;
    std::unique_ptr<CaptureContext> context;
};

// What one recording with a stalled window found, block by block.
struct StalledRun {
    std::string notSent;      // block:sample where a block leaves what the server sent
    std::string serverBreaks; // block:sample of breaks in the server's own stream
                              // that its silence does not explain
    int silent = 0;           // blocks the server filled with silence
};

class PulseStalledWindow : public DelayCapture, public testing::WithParamInterface<std::int32_t> {
  protected:
    void RecordStalled(long toneHz, StalledRun& run);
};

bool IsSilent(const std::vector<std::int16_t>& block) {
    return std::all_of(block.begin(), block.end(), [](std::int16_t v) { return v == 0; });
}

// Samples of what the server sent either side of a block that its breaks
// are judged with: more than a fade takes.
constexpr std::size_t kAround = 64;

} // namespace

// The window's thread comes back 200 ms after each release, once after a
// few seconds: all the fragments that arrive meanwhile are lost between
// blocks, and with them what the last block's fragment left over. What
// the server sent is tapped on its way into the backend, so each block can
// be checked against it sample for sample.
void PulseStalledWindow::RecordStalled(long toneHz, StalledRun& run) {
    ServerStreamTap::Scope tapping;
    Open(Env("SFFT_TONE_SOURCE_DESC"), GetParam());

    // PipeWire starts a stream with some silence and fades the input in:
    // the blocks judged start one block after the first sound.
    int waited = 0;
    while (IsSilent(Pass()) && state->hWaveIn != 0) {
        ASSERT_LT(++waited, 100) << "no sound in 100 blocks";
    }
    Pass();

    constexpr int kPasses = 14;
    constexpr int kLongPauseAfter = 6;
    std::vector<std::vector<std::int16_t>> blocks;
    for (int pass = 0; pass < kPasses; ++pass) {
        blocks.push_back(Pass());
        ASSERT_NE(state->hWaveIn, 0u) << "pass " << pass;
        std::this_thread::sleep_for(pass == kLongPauseAfter ? 3s : 200ms);
    }
    CloseInputDevice(*context);
    const std::vector<std::int16_t> sent = ServerStreamTap::Take();
    EXPECT_TRUE(alerts.messages.empty());

    // Each block is one stretch of what the server sent, starting after the
    // block before it ended: the program lost or changed nothing inside it.
    // (The tone repeats every second, so a block that repeated an earlier
    // one could still match a second later.)
    // Breaks in the tone inside such a stretch are in the server's stream.
    const std::vector<std::size_t> placed = ServerStreamTap::PlaceBlocks(sent, blocks, run.notSent);
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const std::size_t at = placed[k];
        if (at == sent.size()) {
            continue;
        }
        const std::size_t end = at + blocks[k].size();
        // Judged with what the server sent around the block, so that a fade
        // whose silence fell between two blocks still shows as the server's.
        const std::size_t first = at - std::min(at, kAround);
        const std::vector<std::int16_t> around(sent.begin() + first,
                                               sent.begin() + std::min(sent.size(), end + kAround));
        for (const std::size_t b : LostInputBreaks(around, static_cast<double>(toneHz))) {
            // a break at b is a jump from sample b - 1 to b: both in the block
            if (first + b >= at + 1 && first + b < end) {
                run.serverBreaks += " " + std::to_string(k) + ":" + std::to_string(first + b - at);
            }
        }
        run.silent += IsSilent(blocks[k]);
    }
}

// Every block is one stretch of the tone as the server sent it. A run the
// server itself broke (breaks in what it sent, or more than a couple of
// silent blocks) is reported apart and measured again, up to kRuns times.
TEST_P(PulseStalledWindow, EveryBlockIsOneStretchOfTheTone) {
    const long toneHz = std::strtol(Env("SFFT_TONE_HZ").c_str(), nullptr, 10);
    ASSERT_GT(toneHz, 0) << "run through with-pulse-server.sh or with-pipewire-server.sh";
    constexpr int kRuns = 3;
    std::string undecided;
    for (int attempt = 1; attempt <= kRuns; ++attempt) {
        SCOPED_TRACE("run " + std::to_string(attempt));
        Connect();
        ASSERT_FALSE(HasFailure());
        StalledRun run;
        RecordStalled(toneHz, run);
        EXPECT_EQ(run.notSent, "")
            << "blocks that are no stretch of what the server sent, at block:samples that "
               "agree with it";
        if (HasFailure()) {
            return; // the program's results failed: no second chance
        }
        // The server drops what a reader leaves too long; an instrumented
        // reader, many times slower, may leave it too long on a busy
        // machine, which is not what that build checks.
        const bool serverBroke = kChecksRealTime && !run.serverBreaks.empty();
        const std::string what = std::to_string(run.silent) +
                                 " blocks of silence, and breaks in the tone the server sent "
                                 "at block:sample" +
                                 run.serverBreaks;
        if (!serverBroke && run.silent <= 2) {
            if (!run.serverBreaks.empty()) {
                std::cout << "[ slow     ] run " << attempt << ", N = " << GetParam() << ": "
                          << what << "\n";
            }
            return;
        }
        std::cout << "[ server   ] run " << attempt << ", N = " << GetParam() << ": " << what
                  << "\n";
        undecided += "\n  run " + std::to_string(attempt) + ": " + what;
    }
    FAIL() << "In every one of " << kRuns
           << " runs the test's sound server broke the tone it sent (a graph that missed "
              "cycles, or a reader too slow for it) or played silence into more than 2 "
              "blocks:"
           << undecided;
}

INSTANTIATE_TEST_SUITE_P(Sizes, PulseStalledWindow, testing::Values(1024, 4096));

namespace {

// A null sink that nothing plays into, on a server that suspends idle
// devices: as on a desktop, its monitor sleeps until a client records from
// it, and its first data comes about two seconds after the record stream
// connects. A desktop suspends after some seconds; the test has the sink
// suspend as soon as it is idle, as how long it slept does not change how
// slowly it wakes, and each start still waits until the server reports it
// suspended.
struct PulseSuspendedSource : DelayCapture {
    static constexpr const char* kSink = "sleepy";
    static constexpr const char* kShown = "Monitor of Sleepy";

    void SetUp() override {
        ASSERT_EQ(Env("SFFT_SERVER"), "PulseAudio") << "run through with-pulse-server.sh";
        ASSERT_EQ(std::system("pactl load-module module-null-sink sink_name=sleepy format=s16le "
                              "rate=8000 channels=1 "
                              "sink_properties=device.description=Sleepy >/dev/null"),
                  0);
        ASSERT_EQ(std::system("pactl load-module module-suspend-on-idle timeout=0 >/dev/null"), 0);
        Connect();
    }

    // Until the server reports the sink suspended.
    static bool WaitUntilSuspended() {
        const auto limit = Clock::now() + 15s;
        while (Clock::now() < limit) {
            const std::string sinks = CommandOutput("pactl list short sinks");
            for (std::size_t at = 0; (at = sinks.find(kSink, at)) != std::string::npos; ++at) {
                const std::size_t end = sinks.find('\n', at);
                if (sinks.substr(at, end - at).find("SUSPENDED") != std::string::npos) {
                    return true;
                }
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
};

} // namespace

// Start against a suspended source, 20 times in a row at the shortest
// block: the first block arrives every time, however long the source takes
// to wake, with no report of a stopped device.
TEST_F(PulseSuspendedSource, EveryStartReachesTheFirstBlock) {
    constexpr std::int32_t kPoints = 64;
    std::string timings;
    for (int start = 0; start < 20; ++start) {
        SCOPED_TRACE(testing::Message() << "start " << start);
        ASSERT_TRUE(WaitUntilSuspended()) << "the sink did not suspend";
        const auto opening = Clock::now();
        Open(kShown, kPoints);
        QueueBlock(*context);
        const auto waiting = Clock::now();
        WaitBlock(*context);
        const auto done = Clock::now();
        const bool recorded = state->hWaveIn != 0;
        ReleaseBlock(*context);
        CloseInputDevice(*context);
        timings += " " + std::to_string(std::lround(Milliseconds(done - opening))) + "/" +
                   std::to_string(std::lround(Milliseconds(done - waiting)));
        ASSERT_TRUE(recorded) << "open to first block / wait, ms:" << timings;
        ASSERT_TRUE(alerts.messages.empty());
    }
    // What the sleeping source costs a start, for the record.
    RecordProperty("open_to_first_block_and_wait_ms", timings);
    std::printf("open to first block / wait for it, ms:%s\n", timings.c_str());
}
