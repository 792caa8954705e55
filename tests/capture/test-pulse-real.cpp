// The libpulse backend against a real, private sound server: PulseAudio, or
// PipeWire through pipewire-pulse. Run through with-pulse-server.sh or
// with-pipewire-server.sh, which export the server's PID, its test sources
// (a tone sink's monitor, a silent sink's monitor as the default source, a
// virtual microphone) and the tone's frequency.
#include "analysis/block_analysis.h"
#include "analysis/window_tables.h"
#include "build_purpose.h"
#include "capture/block_protocol.h"
#include "capture/device_name.h"
#include "capture/device_setup.h"
#include "capture/pulse_wave_in.h"
#include "recorders.h"
#include "server_stream_tap.h"
#include "tone_breaks.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

long EnvNumber(const char* name) {
    return std::strtol(Env(name).c_str(), nullptr, 10);
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Resumes a frozen process when the test ends, however it ends.
struct Resume {
    pid_t pid;
    ~Resume() { kill(pid, SIGCONT); }
};

struct PulseCapture : testing::Test {
    void SetUp() override {
        toneHz = EnvNumber("SFFT_TONE_HZ");
        serverPid = static_cast<pid_t>(EnvNumber("SFFT_PULSE_PID"));
        ASSERT_GT(toneHz, 0) << "run through with-pulse-server.sh or with-pipewire-server.sh";
        ASSERT_GT(serverPid, 0);
        Connect();
    }

    // A new backend, state and window side, as a new start of the program.
    void Connect() {
        context.reset();
        waveIn.reset();
        state = std::make_unique<AnalyserState>();
        alerts = RecordingAlerts();
        levels.clear();
        PulseConnectResult why = PulseConnectResult::NoServer;
        const auto start = Clock::now();
        waveIn = PulseWaveIn::Connect(PulseWaveIn::kConnectBound, &why);
        connectTime = Clock::now() - start;
        ASSERT_EQ(why, PulseConnectResult::Connected);
        ASSERT_NE(waveIn, nullptr);
        context = std::make_unique<CaptureContext>(*state, *waveIn, devices, alerts);
    }

    // Lists the devices and opens the one whose shown name starts with
    // `shown`.
    void Open(const std::string& shown, std::int32_t points) {
        state->FFTPoints = points;
        WindHamming(*state);
        InitDevices(*context);
        const auto entry = std::find_if(devices.entries.begin(), devices.entries.end(),
                                        [&](const auto& e) { return e.name.rfind(shown, 0) == 0; });
        ASSERT_NE(entry, devices.entries.end()) << shown;
        devices.Select(static_cast<int>(entry - devices.entries.begin()));
        ASSERT_TRUE(OpenInputDevice(*context));
    }

    void OpenTone(std::int32_t points) { Open(Env("SFFT_TONE_SOURCE_DESC"), points); }

    // One pass of the run loop without drawing: the block it completed, and
    // when. The levels are those of the block completed the pass before.
    std::vector<std::int16_t> Pass(Clock::time_point* done = nullptr) {
        const std::uint8_t queued = state->PingPongFlag;
        QueueBlock(*context);
        Analyse();
        WaitBlock(*context);
        if (done != nullptr) {
            *done = Clock::now();
        }
        const std::int16_t* filled = queued == 0 ? state->BufA.data() : state->BufB.data();
        std::vector<std::int16_t> block(filled, filled + state->FFTPoints);
        ReleaseBlock(*context);
        return block;
    }

    // The levels of the block completed last, as a pass finds them.
    void Analyse() {
        AnalyseBlock(*state, true, true);
        levels.clear();
        for (std::int32_t k = 0; k <= state->FFTPoints / 2; ++k) {
            levels.push_back(BinLevel(*state, k, true));
        }
    }

    std::int32_t StrongestBin() const {
        return static_cast<std::int32_t>(std::max_element(levels.begin(), levels.end()) -
                                         levels.begin());
    }
    std::int32_t ToneBin() const {
        return static_cast<std::int32_t>(std::lround(toneHz * state->FFTPoints / 8000.0));
    }

    std::vector<std::int16_t> Buffers() const {
        std::vector<std::int16_t> both(state->BufA.begin(), state->BufA.end());
        both.insert(both.end(), state->BufB.begin(), state->BufB.end());
        return both;
    }

    // Passes until a block holds sound: PipeWire starts a stream with a few
    // tens of milliseconds of silence.
    void WaitForSound() {
        for (int pass = 0; pass < 100; ++pass) {
            const auto block = Pass();
            if (std::any_of(block.begin(), block.end(), [](std::int16_t v) { return v != 0; })) {
                return;
            }
        }
        FAIL() << "no sound in 100 blocks";
    }

    // Records the source shown as `shown` (the tone's monitor unless
    // named) until the input flows, queues one more block, does `fault` to
    // the server 150 ms into it, and waits for that block.
    void RecordThen(const std::function<void()>& fault) {
        RecordThen(Env("SFFT_TONE_SOURCE_DESC"), fault);
    }
    void RecordThen(const std::string& shown, const std::function<void()>& fault);

    long toneHz = 0;
    pid_t serverPid = 0;
    Clock::duration connectTime{};
    std::unique_ptr<AnalyserState> state = std::make_unique<AnalyserState>();
    std::unique_ptr<PulseWaveIn> waveIn;
    RecordingDeviceList devices;
    RecordingAlerts alerts;
    std::unique_ptr<CaptureContext> context;
    std::vector<float> levels;
};

using PulseSources = PulseCapture;
using PulseRecording = PulseCapture;

} // namespace

// The list shows what the desktop's sound settings show: the default source
// (here a monitor) first, then the sources that are not monitors, then the
// other monitors, each by its whole description, and every one recordable
// at 8000 Hz mono 16-bit. The capability record holds the description cut
// to 32 bytes without splitting a character.
TEST_F(PulseSources, ListsDescriptionsDefaultFirstMonitorsLast) {
    // The microphone's description is longer than 32 bytes, and its byte
    // 32 is the second byte of "ü".
    const std::string micRecorded = "Test Microphones — Mikrofon D";
    ASSERT_GT(Env("SFFT_MIC_SOURCE_DESC").size(), 32u);
    ASSERT_EQ(Env("SFFT_MIC_SOURCE_DESC").rfind(micRecorded + "\xC3\xBC", 0), 0u);

    InitDevices(*context);
    EXPECT_EQ(devices.entries,
              (std::vector<RecordingDeviceList::Entry>{{Env("SFFT_QUIET_SOURCE_DESC"), 0},
                                                       {Env("SFFT_MIC_SOURCE_DESC"), 1},
                                                       {Env("SFFT_TONE_SOURCE_DESC"), 2}}));
    EXPECT_EQ(devices.selected, 0);
    EXPECT_TRUE(alerts.messages.empty());
    WAVEINCAPSA caps;
    ASSERT_EQ(waveIn->waveInGetDevCapsA(WAVE_MAPPER, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(ShownDeviceName(caps.szPname), Env("SFFT_QUIET_SOURCE_DESC"));
    EXPECT_EQ(caps.dwFormats, WAVE_FORMAT_1M16);
    ASSERT_EQ(waveIn->waveInGetDevCapsA(1, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(ShownDeviceName(caps.szPname), micRecorded);
    // Connecting and listing takes milliseconds against a healthy server.
    EXPECT_LT(connectTime, 1s);
}

// What each operation answers to arguments it cannot take, and that the
// device stays untouched by them.
TEST_F(PulseSources, RefusesWhatItCannotDo) {
    WAVEINCAPSA caps;
    EXPECT_EQ(waveIn->waveInGetDevCapsA(3, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveIn->waveInGetDevCapsA(0, nullptr, sizeof caps), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveIn->waveInGetDevCapsA(0, &caps, sizeof caps - 1), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveIn->FullDeviceName(3), "");

    WAVEFORMATEX ours{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    WAVEFORMATEX stereo = ours;
    stereo.nChannels = 2;
    HWAVEIN handle = 77;
    EXPECT_EQ(waveIn->waveInOpen(&handle, 0, &stereo, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
    EXPECT_EQ(handle, 0u);
    handle = 77;
    EXPECT_EQ(waveIn->waveInOpen(&handle, 0, &ours, 0, 0, 0x30000), MMSYSERR_INVALFLAG);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(waveIn->waveInOpen(&handle, 3, &ours, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(handle, 0u);

    ASSERT_EQ(waveIn->waveInOpen(&handle, 0, &ours, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    ASSERT_NE(handle, 0u);
    HWAVEIN second = 77;
    EXPECT_EQ(waveIn->waveInOpen(&second, 1, &ours, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
    EXPECT_EQ(second, 0u);

    WAVEHDR stray;
    stray.lpData = reinterpret_cast<char*>(state->BufB.data());
    stray.dwBufferLength = 512;
    EXPECT_EQ(waveIn->waveInPrepareHeader(0, &stray, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveIn->waveInAddBuffer(handle + 1, &stray, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveIn->waveInUnprepareHeader(0, &stray, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveIn->waveInReset(0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveIn->waveInClose(0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(stray.dwFlags.load(), 0u);

    EXPECT_EQ(waveIn->waveInStart(handle), MMSYSERR_NOERROR);
    EXPECT_EQ(waveIn->waveInClose(handle), MMSYSERR_NOERROR);
    EXPECT_EQ(waveIn->waveInStart(handle), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveIn->waveInClose(handle), MMSYSERR_INVALHANDLE);
}

namespace {

// One recording of the tone at N, judged apart for the program and for the
// test's own server.
struct ToneRun {
    int blocks = 0; // recorded after the first, which may hold silence
    // The program's: stretches of input lost between blocks, as the sample
    // where the tone's phase jumps.
    std::vector<std::size_t> lost;
    // The server's: breaks beside its stretches of silence, those
    // stretches, and the blocks they touch (exempt from the peak check).
    std::vector<std::size_t> serverBreaks;
    std::vector<std::pair<std::size_t, std::size_t>> serverSilence;
    int serverBlocks = 0;
};

class PulseToneAtN : public PulseCapture, public testing::WithParamInterface<std::int32_t> {
  protected:
    // Records about 3 s of blocks (and at least 4) of the tone sink's
    // monitor by the run loop's protocol, and checks what the program
    // answers for. What the server's silence touched is left to the caller.
    void RecordTone(ToneRun& run);
};

// Where in the recording: block:sample, the first 20.
std::string Where(const std::vector<std::size_t>& list, std::int32_t points) {
    std::string text;
    for (std::size_t i = 0; i < std::min<std::size_t>(list.size(), 20); ++i) {
        text += " " + std::to_string(list[i] / points) + ":" + std::to_string(list[i] % points);
    }
    return text;
}

std::string ServerSilence(const ToneRun& run, std::int32_t points) {
    std::size_t samples = 0;
    for (const auto& [first, last] : run.serverSilence) {
        samples += last - first;
    }
    std::ostringstream text;
    text << run.serverSilence.size() << " stretches of silence (" << samples / 8.0
         << " ms in all) touching " << run.serverBlocks << " of " << run.blocks + 1
         << " blocks, with breaks at block:sample" << Where(run.serverBreaks, points);
    return text.str();
}

} // namespace

void PulseToneAtN::RecordTone(ToneRun& run) {
    const std::int32_t points = GetParam();
    run.blocks = std::max(4, 24000 / points);
    ServerStreamTap::Scope tapping;
    OpenTone(points);

    std::vector<Clock::time_point> done;
    std::vector<std::int16_t> recorded;
    std::vector<std::int32_t> strongest; // of each block
    for (int pass = 0; pass <= run.blocks; ++pass) {
        done.emplace_back();
        const auto block = Pass(&done.back());
        ASSERT_NE(state->hWaveIn, 0u) << "pass " << pass;
        recorded.insert(recorded.end(), block.begin(), block.end());
        if (pass == 0) {
            // The first pass analysed the silence in BufB.
            EXPECT_TRUE(
                std::all_of(levels.begin(), levels.end(), [](float level) { return level == 0; }));
        } else {
            strongest.push_back(StrongestBin());
        }
    }
    // The last block's levels, without recording one more block to find
    // them.
    Analyse();
    strongest.push_back(StrongestBin());
    CloseInputDevice(*context);
    EXPECT_TRUE(alerts.messages.empty());

    // Each block is one stretch of what the server sent, starting after the
    // block before it ended: silence inside a block is then the server's,
    // not zeros the program wrote. (The tone repeats every second, so this
    // does not tell a block repeated a second later from a fresh one.)
    const std::vector<std::int16_t> sent = ServerStreamTap::Take();
    std::vector<std::vector<std::int16_t>> blocks;
    for (auto begin = recorded.begin(); begin != recorded.end(); begin += points) {
        blocks.emplace_back(begin, begin + points);
    }
    std::string notSent;
    ServerStreamTap::PlaceBlocks(sent, blocks, notSent);
    EXPECT_EQ(notSent, "")
        << "blocks that are no stretch of what the server sent, at block:samples that agree "
           "with it";

    // PipeWire starts a new stream with a few tens of milliseconds of
    // silence and fades the input in over some samples: the tone is judged
    // from 50 ms after its first sample.
    const auto sound =
        std::find_if(recorded.begin(), recorded.end(), [](std::int16_t v) { return v != 0; });
    const std::size_t settled = static_cast<std::size_t>(sound - recorded.begin()) + 400;
    ASSERT_LT(settled, 4000u) << "no tone in the first half second";
    const std::vector<std::int16_t> judged(recorded.begin() + static_cast<std::ptrdiff_t>(settled),
                                           recorded.end());
    std::vector<std::size_t> breaks = ToneBreaks(judged, static_cast<double>(toneHz));
    run.serverSilence = SilentStretches(judged);
    run.serverBreaks = BreaksAtSilence(breaks, run.serverSilence);
    std::set_difference(breaks.begin(), breaks.end(), run.serverBreaks.begin(),
                        run.serverBreaks.end(), std::back_inserter(run.lost));
    for (auto* list : {&breaks, &run.serverBreaks, &run.lost}) {
        for (std::size_t& at : *list) {
            at += settled;
        }
    }
    for (auto& [first, last] : run.serverSilence) {
        first += settled;
        last += settled;
    }

    // A scheduler stall can cost a stretch now and then (what arrives while
    // no block is queued is lost), on a loaded machine every few blocks,
    // in a sanitizer build too; losing the rest of each fragment would
    // break nearly every boundary at N = 64.
    const auto lostLimit = static_cast<std::size_t>(std::max(3, run.blocks / 2));
    EXPECT_LE(run.lost.size(), lostLimit)
        << run.lost.size() << " breaks in " << run.blocks + 1 << " blocks, at block:sample"
        << Where(run.lost, points)
        << "; beside the server's silence:" << Where(run.serverBreaks, points);

    // Every block shows the tone, but for one with a lost stretch inside,
    // whose peak may spread into the next bin when the block is short, and
    // one that the server's silence touched.
    for (std::size_t k = settled / points; k < strongest.size(); ++k) {
        const std::size_t begin = k * points;
        const std::size_t end = (k + 1) * points;
        const bool broken = std::any_of(breaks.begin(), breaks.end(),
                                        [&](std::size_t at) { return at > begin && at < end; });
        const bool silenced = std::any_of(
            run.serverSilence.begin(), run.serverSilence.end(),
            [&](const auto& stretch) { return stretch.first < end && stretch.second > begin; });
        run.serverBlocks += silenced;
        if (!broken && !silenced) {
            EXPECT_EQ(strongest[k], ToneBin()) << "block " << k;
        }
    }

    const double blockSeconds = points / 8000.0;
    const double spanned = Seconds(done.back() - done.front());
    const int intervals = static_cast<int>(done.size()) - 1;
    // Blocks complete when the fragment with their last sample arrives, up
    // to 128 ms late, and short ones in bursts of a fragment: never ahead of
    // the input. Lost stretches make the span longer; measure-capture
    // measures that, here only a gross stall fails (losing the rest of
    // each fragment makes it four times as long at N = 64), with twice the
    // room in a sanitizer build, which keeps real time less closely.
    EXPECT_GE(spanned, intervals * blockSeconds - 0.2);
    const double slack = kChecksRealTime ? 1 : 2;
    EXPECT_LE(spanned, intervals * blockSeconds * (1 + 0.5 * slack) + slack);
}

// Recording the tone sink's monitor by the run loop's protocol: every block
// holds the tone; the blocks follow one another without a lost stretch of
// input (the rest of a fragment that completes a block starts the next
// one), so they come at the input's own pace.
//
// The test's own server may glitch on a loaded machine and play silence
// into some blocks. That is reported apart from the program's results, and
// a run where it touched more than half of the blocks is measured again, up
// to kRuns times; only when the server never gives a run clean enough to
// judge does the test fail for it, and it says so.
TEST_P(PulseToneAtN, EveryBlockHoldsTheToneAndNoInputIsLost) {
    const std::int32_t points = GetParam();
    constexpr int kRuns = 3;
    std::string glitches;
    for (int attempt = 1; attempt <= kRuns; ++attempt) {
        SCOPED_TRACE("run " + std::to_string(attempt));
        if (attempt > 1) {
            Connect();
            ASSERT_FALSE(HasFailure());
        }
        ToneRun run;
        RecordTone(run);
        if (HasFailure()) {
            return; // the program's results failed: no second chance
        }
        const std::string silence = ServerSilence(run, points);
        if (!run.serverSilence.empty()) {
            std::cout << "[ server   ] run " << attempt << ", N = " << points
                      << ": the test server played " << silence << "\n";
        }
        // The blocks the silence touched are left out of the judgement;
        // with half of them or more left, the run shows what the program
        // does.
        if (run.serverBlocks <= (run.blocks + 1) / 2) {
            return;
        }
        glitches += "\n  run " + std::to_string(attempt) + ": " + silence;
    }
    FAIL() << "The test's sound server glitched in every one of " << kRuns
           << " runs: its own silence touched more than half of the blocks each time, too "
              "much to judge the program by; what could be judged passed."
           << glitches;
}

INSTANTIATE_TEST_SUITE_P(PulseRecording, PulseToneAtN, testing::Values(64, 1024, 16384));

// With no entry selected the default source is opened: the silent sink's
// monitor, whose blocks are silence where the tone's are not.
TEST_F(PulseRecording, NoSelectedEntryOpensTheDefaultSource) {
    state->FFTPoints = 1024;
    WindHamming(*state);
    InitDevices(*context);
    devices.Select(-1);
    ASSERT_TRUE(OpenInputDevice(*context));
    // Past the silence PipeWire starts a stream with, the tone would show.
    for (int pass = 0; pass < 4; ++pass) {
        const auto block = Pass();
        if (pass >= 2) {
            EXPECT_TRUE(
                std::all_of(block.begin(), block.end(), [](std::int16_t v) { return v == 0; }))
                << "pass " << pass;
        }
    }
    CloseInputDevice(*context);
    EXPECT_TRUE(alerts.messages.empty());
}

// The fragment size follows the block size; changing it between passes
// (as the size list does) neither stops nor garbles the input.
TEST_F(PulseRecording, BlockSizeChangesKeepRecording) {
    OpenTone(64);
    WaitForSound();
    for (const std::int32_t points : {64, 16384, 64, 2048}) {
        state->FFTPoints = points;
        WindHamming(*state);
        Pass(); // the first block at this size
        Pass();
        EXPECT_EQ(StrongestBin(), ToneBin()) << "N = " << points;
        ASSERT_NE(state->hWaveIn, 0u);
    }
    CloseInputDevice(*context);
    EXPECT_TRUE(alerts.messages.empty());
}

// ---- The source goes away while recording ----

void PulseCapture::RecordThen(const std::string& shown, const std::function<void()>& fault) {
    // Blocks of 1 s: a fault that a command brings about (pactl) lands
    // inside the block on a busy machine too.
    Open(shown, 8192);
    Pass();
    Pass(); // the input flows
    ASSERT_NE(state->hWaveIn, 0u);
    QueueBlock(*context);
    std::this_thread::sleep_for(150ms);
    fault();
    const auto bound = BlockWaitBound(state->WaveHdr);
    const auto start = Clock::now();
    WaitBlock(*context);
    const auto waited = Clock::now() - start;
    ReleaseBlock(*context);

    // Reported once, when the wait gave up, and the reset and close inside
    // it returned at once.
    EXPECT_EQ(state->hWaveIn, 0u);
    EXPECT_EQ(alerts.messages,
              (std::vector<RecordingAlerts::Message>{
                  {"Wave input device stopped recording!!", "Woops", MessageIcon::Warning}}));
    EXPECT_GE(waited, bound);
    EXPECT_LT(waited, bound + 1s);
    EXPECT_FALSE(waveIn->TeardownPending());

    // Nothing writes afterwards, and closing the window is harmless.
    const auto before = Buffers();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Buffers(), before);
    const auto closing = Clock::now();
    CloseInputDevice(*context);
    waveIn.reset();
    // Within the teardown bound: no teardown was left behind.
    EXPECT_LT(Clock::now() - closing, PulseWaveIn::kTeardownBound);
    EXPECT_EQ(alerts.messages.size(), 1u);
}

namespace {
using PulseServerKilled = PulseCapture;
using PulseServerFrozen = PulseCapture;
using PulseSourceRemoved = PulseCapture;
using PulseGraphFrozen = PulseCapture;
} // namespace

TEST_F(PulseServerKilled, TheWaitReportsItAndNothingHangs) {
    RecordThen([&] { ASSERT_EQ(kill(serverPid, SIGKILL), 0); });
}

// A frozen server sends no callback at all: only the bounded wait sees it.
TEST_F(PulseServerFrozen, TheWaitReportsItAndNothingHangs) {
    Resume resume{serverPid};
    RecordThen([&] { ASSERT_EQ(kill(serverPid, SIGSTOP), 0); });
}

// A server frozen after the list was taken: the open gives up at its bound
// and the user is told the device did not open.
TEST_F(PulseServerFrozen, AnOpenGivesUpAtItsBound) {
    state->FFTPoints = 1024;
    InitDevices(*context);
    ASSERT_EQ(kill(serverPid, SIGSTOP), 0);
    Resume resume{serverPid};
    const auto start = Clock::now();
    EXPECT_FALSE(OpenInputDevice(*context));
    const auto took = Clock::now() - start;
    EXPECT_GE(took, PulseWaveIn::kOpenBound - 10ms);
    EXPECT_LT(took, PulseWaveIn::kOpenBound + 1s);
    EXPECT_EQ(state->hWaveIn, 0u);
    EXPECT_EQ(alerts.messages,
              (std::vector<RecordingAlerts::Message>{
                  {"Wave input device didn't open!!", "Woops", MessageIcon::Warning}}));
    const auto closing = Clock::now();
    CloseInputDevice(*context);
    waveIn.reset();
    // Within the teardown bound: no teardown was left behind.
    EXPECT_LT(Clock::now() - closing, PulseWaveIn::kTeardownBound);
}

// A source that went after the list was taken does not open, at once.
TEST_F(PulseSourceRemoved, ASourceGoneSinceTheListDoesNotOpen) {
    const std::string unload = "pactl unload-module " + Env("SFFT_MIC_MODULE");
    state->FFTPoints = 1024;
    InitDevices(*context);
    ASSERT_EQ(devices.entries.at(1).name.rfind("Test Microphones", 0), 0u);
    devices.Select(1);
    ASSERT_EQ(std::system(unload.c_str()), 0);
    const auto start = Clock::now();
    EXPECT_FALSE(OpenInputDevice(*context));
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_EQ(state->hWaveIn, 0u);
    EXPECT_EQ(alerts.messages,
              (std::vector<RecordingAlerts::Message>{
                  {"Wave input device didn't open!!", "Woops", MessageIcon::Warning}}));
}

// The chosen source's sink is unloaded: the stream fails rather than move
// to another source.
TEST_F(PulseSourceRemoved, TheWaitReportsItAndNothingHangs) {
    const std::string unload = "pactl unload-module " + Env("SFFT_TONE_MODULE");
    RecordThen([&] { ASSERT_EQ(std::system(unload.c_str()), 0); });
}

// ---- Never another source than the chosen one ----
//
// A server may put a record stream on another source than the one it was
// opened on: PipeWire 1.4 falls back to another source when the chosen one
// is missing, and re-links a stream whose target the desktop changes. Each
// test records a silent source while the tone's monitor, which a stray
// stream would record, is the default, and requires every block to be
// silence, the stream either still on its source or reported lost.

namespace {

using PulseOtherSource = PulseCapture;

bool Silent(const std::vector<std::int16_t>& samples) {
    return std::all_of(samples.begin(), samples.end(), [](std::int16_t v) { return v == 0; });
}

// Makes `source` the server's default for the life of the object.
class DefaultSource {
  public:
    explicit DefaultSource(const std::string& source) {
        EXPECT_EQ(std::system(("pactl set-default-source " + source).c_str()), 0);
    }
    ~DefaultSource() {
        std::system(("pactl set-default-source " + Env("SFFT_QUIET_SOURCE")).c_str());
    }
    DefaultSource(const DefaultSource&) = delete;
    DefaultSource& operator=(const DefaultSource&) = delete;
};

// Asks the server to move the program's record stream to the tone's
// monitor, as the desktop's sound settings would: through the PulseAudio
// protocol, and on PipeWire also by the stream's target in the session
// manager's metadata. Whether the server obeys is its own business.
void MoveStreamToTheTone() {
    const std::string move = R"(
        for output in $(pactl list source-outputs | awk '
                /^Source Output #/ { id = substr($3, 2) }
                /media.name = "Soundcard FFT input"/ { print id }'); do
            pactl move-source-output "$output" "$SFFT_TONE_SOURCE"
        done
        if [ "$SFFT_SERVER" = PipeWire ]; then
            for node in $(pw-dump | jq -r '.[] |
                    select(.info.props["media.name"]? == "Soundcard FFT input") | .id'); do
                pw-metadata "$node" target.object "$SFFT_TONE_SOURCE"
            done
        fi >/dev/null 2>&1)";
    std::system(move.c_str());
}

} // namespace

TEST_F(PulseOtherSource, AStreamMovedElsewhereRecordsNothingThere) {
    DefaultSource tone{Env("SFFT_TONE_SOURCE")};
    Open(Env("SFFT_QUIET_SOURCE_DESC"), 1024);
    ASSERT_TRUE(Silent(Pass()));
    ASSERT_TRUE(Silent(Pass()));
    MoveStreamToTheTone();
    // Three seconds of blocks, or until the wait gives the device up.
    for (int pass = 0; pass < 24 && state->hWaveIn != 0; ++pass) {
        const auto block = Pass();
        ASSERT_TRUE(Silent(block)) << "block " << pass << " after the move holds another source";
    }
    EXPECT_TRUE(Silent(Buffers()));
    if (state->hWaveIn == 0) {
        EXPECT_EQ(alerts.messages,
                  (std::vector<RecordingAlerts::Message>{
                      {"Wave input device stopped recording!!", "Woops", MessageIcon::Warning}}));
    } else {
        EXPECT_TRUE(alerts.messages.empty());
    }
    CloseInputDevice(*context);
}

// Strips the microphone from the server: keep it last of its group.
TEST_F(PulseOtherSource, ARemovedSourceIsNotReplacedByTheDefault) {
    DefaultSource tone{Env("SFFT_TONE_SOURCE")};
    const std::string unload = "pactl unload-module " + Env("SFFT_MIC_MODULE");
    RecordThen("Test Microphones", [&] { ASSERT_EQ(std::system(unload.c_str()), 0); });
    EXPECT_TRUE(Silent(Buffers()));
}

// PipeWire's core frozen under a live pipewire-pulse: requests are still
// answered, but data stops.
TEST_F(PulseGraphFrozen, TheWaitReportsItAndNothingHangs) {
    const auto core = static_cast<pid_t>(EnvNumber("SFFT_PIPEWIRE_PID"));
    ASSERT_GT(core, 0) << "run through with-pipewire-server.sh";
    Resume resume{core};
    RecordThen([&] { ASSERT_EQ(kill(core, SIGSTOP), 0); });
}

// ---- Connecting ----

namespace {

// Points libpulse at another server for the life of the object.
class ServerAddress {
  public:
    explicit ServerAddress(const std::string& address) {
        const char* old = std::getenv("PULSE_SERVER");
        had_ = old != nullptr;
        if (had_) {
            old_ = old;
        }
        setenv("PULSE_SERVER", address.c_str(), 1);
    }
    ~ServerAddress() {
        if (had_) {
            setenv("PULSE_SERVER", old_.c_str(), 1);
        } else {
            unsetenv("PULSE_SERVER");
        }
    }

  private:
    bool had_ = false;
    std::string old_;
};

// A socket file that nothing listens on any more: connecting is refused.
std::string DeadSocket(const std::filesystem::path& dir) {
    const std::string path = (dir / "dead-native").string();
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);
    return path;
}

} // namespace

// No server to talk to: the connect fails at once and says so.
TEST(PulseConnect, NoServerFailsAtOnce) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("sfft-no-server-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (const std::string& address :
         {"unix:" + (dir / "missing" / "native").string(), "unix:" + DeadSocket(dir)}) {
        SCOPED_TRACE(address);
        ServerAddress server(address);
        PulseConnectResult why = PulseConnectResult::Connected;
        const auto start = Clock::now();
        const auto backend = PulseWaveIn::Connect(PulseWaveIn::kConnectBound, &why);
        EXPECT_LT(Clock::now() - start, 1s);
        EXPECT_EQ(backend, nullptr);
        EXPECT_EQ(why, PulseConnectResult::NoServer);
    }
    std::filesystem::remove_all(dir);
}

// A frozen server accepts the connection and never answers: the connect
// gives up at its bound and says so; once the server resumes, a new connect
// works.
TEST(PulseConnect, AFrozenServerIsNoAnswerAtTheBound) {
    const auto serverPid = static_cast<pid_t>(EnvNumber("SFFT_PULSE_PID"));
    ASSERT_GT(serverPid, 0) << "run through with-pulse-server.sh or with-pipewire-server.sh";
    {
        ASSERT_EQ(kill(serverPid, SIGSTOP), 0);
        Resume resume{serverPid};
        PulseConnectResult why = PulseConnectResult::Connected;
        const auto start = Clock::now();
        const auto backend = PulseWaveIn::Connect(PulseWaveIn::kConnectBound, &why);
        const auto took = Clock::now() - start;
        EXPECT_EQ(backend, nullptr);
        EXPECT_EQ(why, PulseConnectResult::NoAnswer);
        EXPECT_GE(took, PulseWaveIn::kConnectBound - 10ms);
        EXPECT_LT(took, PulseWaveIn::kConnectBound + 1s);
    }
    PulseConnectResult why = PulseConnectResult::NoServer;
    EXPECT_NE(PulseWaveIn::Connect(PulseWaveIn::kConnectBound, &why), nullptr);
    EXPECT_EQ(why, PulseConnectResult::Connected);
}
