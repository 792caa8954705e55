// The PortAudio backend against a real PulseAudio server that plays a
// steady tone into a null sink. Run through with-pulse-server.sh, which
// exports the server's PID and the tone's frequency.
#include "analysis/block_analysis.h"
#include "analysis/window_tables.h"
#include "build_purpose.h"
#include "capture/block_protocol.h"
#include "capture/device_setup.h"
#include "capture/portaudio_wave_in.h"
#include "recorders.h"

#include <gtest/gtest.h>
#include <portaudio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

long EnvNumber(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? 0 : std::strtol(value, nullptr, 10);
}

struct RealCapture : testing::Test {
    void SetUp() override {
        toneHz = EnvNumber("SFFT_TONE_HZ");
        serverPid = static_cast<pid_t>(EnvNumber("SFFT_PULSE_PID"));
        ASSERT_GT(toneHz, 0) << "run through with-pulse-server.sh";
        ASSERT_GT(serverPid, 0) << "run through with-pulse-server.sh";
    }

    void Open(std::int32_t points) {
        state->FFTPoints = points;
        WindHamming(*state);
        InitDevices(context);
        ASSERT_FALSE(devices.entries.empty());
        ASSERT_TRUE(OpenInputDevice(context));
    }

    // One pass of the run loop without drawing; the time the block completed.
    Clock::time_point Pass() {
        QueueBlock(context);
        Analyse();
        WaitBlock(context);
        const auto done = Clock::now();
        ReleaseBlock(context);
        return done;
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

    std::vector<std::int16_t> Buffers() const {
        std::vector<std::int16_t> both(state->BufA.begin(), state->BufA.end());
        both.insert(both.end(), state->BufB.begin(), state->BufB.end());
        return both;
    }

    void RecordTone(std::int32_t points, int blocks);

    void ExpectStoppedRecordingOnce() {
        EXPECT_EQ(state->hWaveIn, 0u);
        EXPECT_EQ(alerts.messages,
                  (std::vector<RecordingAlerts::Message>{
                      {"Wave input device stopped recording!!", "Woops", MessageIcon::Warning}}));
        EXPECT_EQ(alerts.endings, 0);
    }

    long toneHz = 0;
    pid_t serverPid = 0;
    std::unique_ptr<AnalyserState> state = std::make_unique<AnalyserState>();
    PortAudioWaveIn waveIn;
    RecordingDeviceList devices;
    RecordingAlerts alerts;
    CaptureContext context{*state, waveIn, devices, alerts};
    std::vector<float> levels;
};

using Recording = RealCapture;
using VanishingServer = RealCapture;
using FrozenServer = RealCapture;

} // namespace

// PortAudio's default input first, then its other input devices in its own
// order; on this server every one of them takes 8000 Hz mono 16-bit.
TEST_F(Recording, DeviceListStartsWithTheDefaultInput) {
    InitDevices(context);
    std::vector<std::string> expected;
    const PaDeviceIndex preferred = Pa_GetDefaultInputDevice();
    ASSERT_NE(preferred, paNoDevice);
    expected.push_back(Pa_GetDeviceInfo(preferred)->name);
    for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
        if (i != preferred && Pa_GetDeviceInfo(i)->maxInputChannels > 0) {
            expected.push_back(Pa_GetDeviceInfo(i)->name);
        }
    }
    ASSERT_EQ(devices.entries.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(devices.entries[i].name, expected[i]);
        EXPECT_EQ(devices.entries[i].deviceId, i);
    }
    EXPECT_EQ(devices.selected, 0);
    EXPECT_TRUE(alerts.messages.empty());
}

// Records `blocks` blocks by the run loop's protocol. Every block holds the
// tone, and blocks complete at about 8000 / N per second: never faster than
// the input arrives, and slower only by what the gaps between blocks and the
// odd scheduler stall cost.
void RealCapture::RecordTone(std::int32_t points, int blocks) {
    Open(points);
    const std::int32_t toneBin = static_cast<std::int32_t>(std::lround(toneHz * points / 8000.0));

    std::vector<Clock::time_point> done;
    for (int pass = 0; pass <= blocks; ++pass) {
        if (pass == 1) {
            // The first pass analysed the silence in BufB.
            EXPECT_TRUE(
                std::all_of(levels.begin(), levels.end(), [](float level) { return level == 0; }));
        } else if (pass > 1) {
            EXPECT_EQ(StrongestBin(), toneBin) << "block " << pass - 1;
        }
        done.push_back(Pass());
        ASSERT_NE(state->hWaveIn, 0u) << "pass " << pass;
    }
    // The last block's levels, without recording one more block to find
    // them.
    Analyse();
    EXPECT_EQ(StrongestBin(), toneBin) << "last block";
    CloseInputDevice(context);
    EXPECT_TRUE(alerts.messages.empty());

    const double blockSeconds = points / 8000.0;
    const double spanned = std::chrono::duration<double>(done.back() - done.front()).count();
    const int intervals = static_cast<int>(done.size()) - 1;
    // Input arrives in bursts of up to 20 ms, so either end may shift by that.
    EXPECT_GE(spanned, intervals * blockSeconds - 0.05);
    // Each gap costs at most a callback and a burst; stalls up to 150 ms. A
    // sanitizer build cannot keep that pace.
    if (kChecksRealTime) {
        EXPECT_LE(spanned, intervals * (blockSeconds + 0.04) + 0.3);
    }
}

TEST_F(Recording, EveryBlockHoldsTheToneAtN256) {
    RecordTone(256, 60);
}
TEST_F(Recording, EveryBlockHoldsTheToneAtN4096) {
    RecordTone(4096, 8);
}

// With no entry selected the default input is opened, and it records.
TEST_F(Recording, NoSelectedEntryOpensTheDefaultInput) {
    state->FFTPoints = 256;
    WindHamming(*state);
    InitDevices(context);
    devices.Select(-1);
    ASSERT_TRUE(OpenInputDevice(context));
    Pass();
    Pass();
    EXPECT_EQ(StrongestBin(), std::lround(toneHz * 256 / 8000.0));
    CloseInputDevice(context);
    EXPECT_TRUE(alerts.messages.empty());
}

// Stray calls with handle 0 leave a recording device alone.
TEST_F(Recording, HandleZeroDoesNothing) {
    Open(256);
    Pass();
    WAVEHDR stray;
    stray.lpData = reinterpret_cast<char*>(state->BufB.data());
    stray.dwBufferLength = 512;
    EXPECT_EQ(waveIn.waveInPrepareHeader(0, &stray, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveIn.waveInAddBuffer(0, &stray, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveIn.waveInUnprepareHeader(0, &stray, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveIn.waveInReset(0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveIn.waveInClose(0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(stray.dwFlags.load(), 0u);
    Pass();
    Pass();
    EXPECT_NE(state->hWaveIn, 0u);
    EXPECT_EQ(StrongestBin(), std::lround(toneHz * 256 / 8000.0));
    CloseInputDevice(context);
    EXPECT_TRUE(alerts.messages.empty());
}

// The server dies in the middle of a block: the wait gives up at its bound,
// the device is closed without hanging, and nothing writes afterwards.
TEST_F(VanishingServer, TheWaitReportsItAndNothingHangs) {
    Open(4096);
    Pass();
    Pass(); // the input flows
    ASSERT_NE(state->hWaveIn, 0u);
    QueueBlock(context);
    std::this_thread::sleep_for(150ms);
    ASSERT_EQ(kill(serverPid, SIGKILL), 0);
    const auto bound = BlockWaitBound(state->WaveHdr);
    const auto start = Clock::now();
    WaitBlock(context);
    const auto waited = Clock::now() - start;
    ReleaseBlock(context);
    ExpectStoppedRecordingOnce();
    EXPECT_GE(waited, bound);
    EXPECT_LT(waited, bound + PortAudioWaveIn::kTeardownBound + 1s);
    EXPECT_FALSE(waveIn.TeardownPending());

    const auto before = Buffers();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Buffers(), before);
    CloseInputDevice(context); // closing the window afterwards is harmless
    EXPECT_EQ(alerts.messages.size(), 1u);
}

// The server hangs in the middle of a block: PortAudio's stream teardown
// then blocks for tens of seconds. The wait still ends at its bound plus the
// teardown's, and the abandoned teardown finishes once the server resumes.
TEST_F(FrozenServer, TheWaitReportsItWithoutBlockingOnTheTeardown) {
    Open(4096);
    Pass();
    Pass();
    ASSERT_NE(state->hWaveIn, 0u);
    QueueBlock(context);
    std::this_thread::sleep_for(150ms);
    ASSERT_EQ(kill(serverPid, SIGSTOP), 0);
    struct Resume {
        pid_t pid;
        ~Resume() { kill(pid, SIGCONT); }
    } resume{serverPid};
    const auto bound = BlockWaitBound(state->WaveHdr);
    const auto start = Clock::now();
    WaitBlock(context);
    const auto waited = Clock::now() - start;
    ReleaseBlock(context);
    ExpectStoppedRecordingOnce();
    EXPECT_GE(waited, bound);
    EXPECT_LT(waited, bound + PortAudioWaveIn::kTeardownBound + 1s);
    EXPECT_TRUE(waveIn.TeardownPending());
    const auto before = Buffers();

    ASSERT_EQ(kill(serverPid, SIGCONT), 0);
    const auto limit = Clock::now() + 60s;
    while (waveIn.TeardownPending() && Clock::now() < limit) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(waveIn.TeardownPending());
    // The stream ran on until its teardown finished; it wrote nothing.
    EXPECT_EQ(Buffers(), before);
}
