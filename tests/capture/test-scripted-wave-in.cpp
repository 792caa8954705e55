/*
 * Tests that ScriptedWaveIn, driven by a DeviceScript, produces samples at the scripted rate and
 * stops at `stallAfter` while still reporting itself running until reset. OpenAndStart opens
 * device 0 and starts it, and each test then polls SamplesProduced with a 5 s cap.
 */
#include "capture/scripted_wave_in.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The results of open and start are ignored, so the caller checks the handle, which stays 0 if the
// open did not fill it.
HWAVEIN OpenAndStart(ScriptedWaveIn& waveIn) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = 8000;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    // Mono 16-bit: nBlockAlign is 1 × 16 / 8 = 2 bytes, and nAvgBytesPerSec is 8000 × 2 = 16000.
    format.nAvgBytesPerSec = 16000;
    HWAVEIN handle = 0;
    waveIn.waveInOpen(&handle, 0, &format, 0, 0, CALLBACK_NULL);
    waveIn.waveInStart(handle);
    return handle;
}

} // namespace

// The device never runs ahead of its pace: 800 samples at 8000/s take at
// least 100 ms. Unpaced, it gets there far sooner.
TEST(ScriptedWaveIn, RecordsAtTheAskedPace) {
    struct Case {
        double samplesPerSecond;
        std::chrono::milliseconds atLeast, below;
    };
    // A samplesPerSecond of 0 runs the device unpaced, so that case only bounds the time from
    // above.
    for (const Case c : {Case{8000, 100ms, 1100ms}, Case{0, 0ms, 1000ms}}) {
        DeviceScript script;
        script.devices = {{"Paced"}};
        script.samplesPerSecond = c.samplesPerSecond;
        ScriptedWaveIn waveIn(script);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_NE(OpenAndStart(waveIn), 0u);
        // The 5 s cap turns a device that never reaches 800 into a failed expectation instead of a
        // hang.
        while (waveIn.SamplesProduced() < 800 && std::chrono::steady_clock::now() - start < 5s) {
            std::this_thread::yield();
        }
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waveIn.SamplesProduced(), 800u);
        EXPECT_GE(took, c.atLeast) << c.samplesPerSecond;
        EXPECT_LT(took, c.below) << c.samplesPerSecond;
    }
}

TEST(ScriptedWaveIn, AStalledDeviceProducesNoMore) {
    DeviceScript script;
    script.devices = {{"Stalls"}};
    script.samplesPerSecond = 0;
    script.stallAfter = 100;
    ScriptedWaveIn waveIn(script);
    const HWAVEIN handle = OpenAndStart(waveIn);
    const auto start = std::chrono::steady_clock::now();
    while (waveIn.SamplesProduced() < 100 && std::chrono::steady_clock::now() - start < 5s) {
        std::this_thread::sleep_for(1ms);
    }
    // Once it has stalled, it stays so.
    std::this_thread::sleep_for(100ms);
    // The 100 ms sleep gives a device that had not stalled time to overshoot 100.
    EXPECT_EQ(waveIn.SamplesProduced(), 100u);
    EXPECT_TRUE(waveIn.IsRunning());
    EXPECT_EQ(waveIn.waveInReset(handle), MMSYSERR_NOERROR); // a stalled device still stops
    EXPECT_FALSE(waveIn.IsRunning());
}
