#include "analysis/block_analysis.h"
#include "build_purpose.h"
#include "capture/block_protocol.h"
#include "capture/device_setup.h"
#include "scripted_capture.h"
#include "thread_cpu_time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The device's input counts up from 1, so every recorded sample says when
// it was recorded, and 0 means "never written".
std::int16_t Counter(std::uint64_t n) {
    return static_cast<std::int16_t>(n % 30000 + 1);
}

constexpr std::int16_t kUntouched = -9;

DeviceScript CounterDevice(double samplesPerSecond, std::size_t framesPerDelivery) {
    DeviceScript script = ThreeGoodDevices();
    script.signal = Counter;
    script.samplesPerSecond = samplesPerSecond;
    script.framesPerDelivery = framesPerDelivery;
    return script;
}

// Consecutive counter values from the first: one stretch of input, no gap.
bool IsOneStretch(const std::int16_t* block, std::int32_t n) {
    for (std::int32_t i = 1; i < n; ++i) {
        const int expected = block[i - 1] == 30000 ? 1 : block[i - 1] + 1;
        if (block[i] != expected) {
            return false;
        }
    }
    return true;
}

void Open(ScriptedCapture& t) {
    InitDevices(t.context);
    ASSERT_TRUE(OpenInputDevice(t.context));
}

} // namespace

TEST(BlockProtocol, FirstPassQueuesBufAWhileBufBHoldsSilence) {
    ScriptedCapture t(CounterDevice(8000, 64), 256);
    Open(t);
    AnalyserState& s = *t.state;
    QueueBlock(t.context);
    const auto adds = t.CallsOf(WaveOp::AddBuffer);
    const auto prepares = t.CallsOf(WaveOp::Prepare);
    ASSERT_EQ(adds.size(), 1u);
    ASSERT_EQ(prepares.size(), 1u);
    for (const WaveCall& call : {prepares[0], adds[0]}) {
        EXPECT_EQ(call.handle, s.hWaveIn);
        EXPECT_EQ(call.data, reinterpret_cast<const char*>(s.BufA.data()));
        EXPECT_EQ(call.length, 512u);
        EXPECT_EQ(call.size, sizeof(WAVEHDR));
        EXPECT_EQ(call.result, MMSYSERR_NOERROR);
    }
    EXPECT_EQ(t.waveIn.Calls().back().op, WaveOp::AddBuffer); // prepared first
    EXPECT_EQ(CompletedBlock(s), s.BufB.data());
    EXPECT_TRUE(std::all_of(s.BufB.begin(), s.BufB.end(), [](std::int16_t v) { return v == 0; }));

    WaitBlock(t.context);
    ReleaseBlock(t.context);
    EXPECT_EQ(s.PingPongFlag, 1);
    EXPECT_EQ(CompletedBlock(s), s.BufA.data());
    EXPECT_TRUE(IsOneStretch(s.BufA.data(), 256));
    EXPECT_NE(s.BufA[0], 0);
    const auto unprepares = t.CallsOf(WaveOp::Unprepare);
    ASSERT_EQ(unprepares.size(), 1u);
    EXPECT_EQ(unprepares[0].size, sizeof(WAVEHDR));
    EXPECT_EQ(unprepares[0].result, MMSYSERR_NOERROR);
    EXPECT_TRUE(t.alerts.messages.empty());
}

// Blocks alternate between the buffers, each one stretch of input (which
// may start with what the hand-over that completed the block before left),
// each later than the one before; the device writes neither the block being
// analysed nor past the block's end. Deliveries of 37 samples put block
// boundaries inside deliveries; an unpaced device presses hardest.
TEST(BlockProtocol, BlocksAlternateAndTheAnalysedBufferIsLeftAlone) {
    struct Case {
        double samplesPerSecond;
        std::size_t framesPerDelivery;
        std::int32_t points;
    };
    for (const Case c :
         {Case{8000, 64, 64}, Case{8000, 37, 128}, Case{0, 37, 64}, Case{0, 1, 256}}) {
        SCOPED_TRACE(testing::Message() << c.samplesPerSecond << " samples/s, deliveries of "
                                        << c.framesPerDelivery << ", N = " << c.points);
        ScriptedCapture t(CounterDevice(c.samplesPerSecond, c.framesPerDelivery), c.points);
        AnalyserState& s = *t.state;
        std::fill(s.BufA.begin(), s.BufA.end(), kUntouched);
        std::fill(s.BufB.begin(), s.BufB.end(), kUntouched);
        Open(t);
        int previousFirst = 0;
        for (int pass = 0; pass < 8; ++pass) {
            QueueBlock(t.context);
            const std::uint8_t queuedFlag = s.PingPongFlag;
            EXPECT_EQ(t.CallsOf(WaveOp::AddBuffer).back().data,
                      reinterpret_cast<const char*>(pass % 2 == 0 ? s.BufA.data() : s.BufB.data()));
            const std::int16_t* analysed = CompletedBlock(s);
            const std::vector<std::int16_t> before(analysed, analysed + kSampleCapacity);
            WaitBlock(t.context);
            // The done flag alone makes the block visible, before any release.
            const std::int16_t* filled = queuedFlag == 0 ? s.BufA.data() : s.BufB.data();
            EXPECT_TRUE(IsOneStretch(filled, c.points)) << "pass " << pass;
            // Give a wrong write time to land before looking.
            std::this_thread::sleep_for(2ms);
            EXPECT_TRUE(std::equal(before.begin(), before.end(), analysed)) << "pass " << pass;
            ReleaseBlock(t.context);
            ASSERT_EQ(s.PingPongFlag, 1 - queuedFlag);

            const std::int16_t* recorded = CompletedBlock(s);
            EXPECT_TRUE(IsOneStretch(recorded, c.points)) << "pass " << pass;
            EXPECT_EQ(recorded[c.points], kUntouched) << "pass " << pass;
            EXPECT_NE(recorded[0], previousFirst) << "pass " << pass;
            previousFirst = recorded[0];
        }
        EXPECT_TRUE(t.alerts.messages.empty());
        CloseInputDevice(t.context);
    }
}

// The window's thread comes back late after each release, as after a Pause
// or a message box: deliveries that arrive meanwhile are dropped between
// blocks, and what the last block's delivery left over goes with them, so
// each block is still one stretch. Deliveries of 37 samples against blocks
// of 64 leave something over at nearly every boundary.
TEST(BlockProtocol, AWindowThatComesBackLateStillGetsOneStretchPerBlock) {
    ScriptedCapture t(CounterDevice(8000, 37), 64);
    AnalyserState& s = *t.state;
    Open(t);
    std::int16_t previousLast = 0;
    int afterALoss = 0;
    for (int pass = 0; pass < 12; ++pass) {
        QueueBlock(t.context);
        WaitBlock(t.context);
        ReleaseBlock(t.context);
        ASSERT_NE(s.hWaveIn, 0u);
        const std::int16_t* block = CompletedBlock(s);
        EXPECT_TRUE(IsOneStretch(block, 64)) << "pass " << pass;
        afterALoss += pass > 0 && block[0] != previousLast + 1;
        previousLast = block[63];
        std::this_thread::sleep_for(30ms); // six deliveries' time
    }
    // Unless the device's thread was held up as long as this one slept,
    // input was lost between the blocks, which is what is under test.
    EXPECT_GE(afterALoss, 4);
    EXPECT_TRUE(t.alerts.messages.empty());
    CloseInputDevice(t.context);
}

// The window's thread holds the device side's lock for short moments, here
// as often as it can: while it waits it keeps asking for the queued header
// back (refused, as the header is still the device's). A delivery that
// meets the lock waits for it; none is lost inside a block.
TEST(BlockProtocol, ADeliveryThatMeetsTheWindowsLockIsNotLost) {
    ScriptedCapture t(CounterDevice(0, 37), 256);
    AnalyserState& s = *t.state;
    Open(t);
    for (int pass = 0; pass < 20; ++pass) {
        QueueBlock(t.context);
        // Refused until the header is done, then granted.
        MMRESULT asked = WAVERR_STILLPLAYING;
        while (asked == WAVERR_STILLPLAYING) {
            asked = t.waveIn.waveInUnprepareHeader(s.hWaveIn, &s.WaveHdr, sizeof(WAVEHDR));
        }
        ASSERT_EQ(asked, MMSYSERR_NOERROR);
        ASSERT_NE(s.WaveHdr.dwFlags.load(std::memory_order_acquire) & WHDR_DONE, 0u);
        WaitBlock(t.context);
        ReleaseBlock(t.context);
        ASSERT_NE(s.hWaveIn, 0u);
        EXPECT_TRUE(IsOneStretch(CompletedBlock(s), 256)) << "pass " << pass;
    }
    CloseInputDevice(t.context);
}

TEST(BlockProtocol, ASizeChangeTakesEffectAtTheNextQueueing) {
    struct Case {
        std::int32_t from, to;
    };
    for (const Case c : {Case{64, 128}, Case{256, 64}}) {
        ScriptedCapture t(CounterDevice(8000, 64), c.from);
        AnalyserState& s = *t.state;
        std::fill(s.BufA.begin(), s.BufA.end(), kUntouched);
        std::fill(s.BufB.begin(), s.BufB.end(), kUntouched);
        Open(t);
        QueueBlock(t.context);
        WaitBlock(t.context);
        ReleaseBlock(t.context);
        s.FFTPoints = c.to; // as the size list's handler does between passes
        QueueBlock(t.context);
        EXPECT_EQ(t.CallsOf(WaveOp::AddBuffer).back().length, 2u * c.to);
        WaitBlock(t.context);
        ReleaseBlock(t.context);
        EXPECT_TRUE(IsOneStretch(s.BufB.data(), c.to));
        EXPECT_EQ(s.BufB[c.to], kUntouched);
        EXPECT_TRUE(t.alerts.messages.empty());
    }
}

// A device that stops, one that never starts, and one far too slow to fill
// a block in time: the wait gives up at the bound, closes the device, says
// so once, and leaves hWaveIn at 0 so that the run loop stops. Once a block
// has completed the bound is the block plus 2 s; for the first block after
// the open it is the block plus 5 s.
TEST(BlockProtocol, ADeviceThatStopsRecordingEndsTheWaitAtTheBound) {
    struct Case {
        const char* what;
        double samplesPerSecond;
        std::uint64_t stallAfter;
        int minPasses, maxPasses;       // including the pass that gives up
        std::chrono::nanoseconds bound; // of the wait that gives up
    };
    const Case cases[] = {
        {"stalls after 1000 samples", 8000, 1000, 3, 1000 / 64 + 1, 2008ms},
        {"never records", 8000, 0, 1, 1, 5008ms},
        // 3.2 s a block: the first is in time, the second is not.
        {"records 20 samples/s", 20, std::numeric_limits<std::uint64_t>::max(), 2, 2, 2008ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeviceScript script = CounterDevice(c.samplesPerSecond, 4);
        script.stallAfter = c.stallAfter;
        ScriptedCapture t(script, 64);
        AnalyserState& s = *t.state;
        Open(t);
        const HWAVEIN handle = s.hWaveIn;
        int passes = 0;
        std::chrono::steady_clock::duration lastWait{};
        std::chrono::nanoseconds bound{};
        while (s.hWaveIn != 0 && passes < 100) {
            QueueBlock(t.context);
            bound = WaitBound(s);
            const auto start = std::chrono::steady_clock::now();
            WaitBlock(t.context);
            lastWait = std::chrono::steady_clock::now() - start;
            ReleaseBlock(t.context);
            ++passes;
        }
        EXPECT_EQ(s.hWaveIn, 0u);
        EXPECT_EQ(bound, c.bound);
        EXPECT_GE(lastWait, bound);
        EXPECT_LT(lastWait, bound + 1s); // slack for a stalled scheduler
        // How many blocks the stalling device records first depends on the
        // window's thread queueing each next one before the next delivery,
        // every half a millisecond: a count only the real-time build keeps.
        EXPECT_GE(passes, kChecksRealTime ? c.minPasses : 1);
        EXPECT_LE(passes, c.maxPasses);
        EXPECT_EQ(t.alerts.messages,
                  (std::vector<RecordingAlerts::Message>{
                      {"Wave input device stopped recording!!", "Woops", MessageIcon::Warning}}));
        EXPECT_EQ(t.alerts.endings, 0);
        EXPECT_FALSE(t.waveIn.IsOpen());
        EXPECT_FALSE(t.waveIn.IsRunning());
        // Reset, close, and the release with handle 0 that does nothing.
        const auto& calls = t.waveIn.Calls();
        ASSERT_GE(calls.size(), 3u);
        const WaveCall& reset = calls[calls.size() - 3];
        const WaveCall& close = calls[calls.size() - 2];
        const WaveCall& unprepare = calls.back();
        EXPECT_EQ(reset.op, WaveOp::Reset);
        EXPECT_EQ(reset.handle, handle);
        EXPECT_EQ(close.op, WaveOp::Close);
        EXPECT_EQ(close.handle, handle);
        EXPECT_EQ(unprepare.op, WaveOp::Unprepare);
        EXPECT_EQ(unprepare.result, MMSYSERR_INVALHANDLE);

        // Nothing is written any more, and closing the window later is harmless.
        const std::vector<std::int16_t> a(s.BufA.begin(), s.BufA.end());
        const std::vector<std::int16_t> b(s.BufB.begin(), s.BufB.end());
        std::this_thread::sleep_for(300ms);
        EXPECT_TRUE(std::equal(a.begin(), a.end(), s.BufA.begin()));
        EXPECT_TRUE(std::equal(b.begin(), b.end(), s.BufB.begin()));
        CloseInputDevice(t.context);
        EXPECT_EQ(t.waveIn.Calls().back().result, MMSYSERR_INVALHANDLE);
        EXPECT_EQ(t.alerts.messages.size(), 1u);
    }
}

// The window's thread sleeps through the wait: over blocks that the device
// records in real time, and over the bound of a device that has stopped, it
// uses a small fraction of the wall time (a spinning wait uses all of it).
TEST(BlockProtocol, TheWaitSleepsWhileTheDeviceRecordsAndWhenItHasStopped) {
    DeviceScript script = CounterDevice(8000, 2048);
    script.stallAfter = 3 * 2048;
    ScriptedCapture t(script, 2048);
    AnalyserState& s = *t.state;
    Open(t);
    const auto start = std::chrono::steady_clock::now();
    const auto cpuBefore = ThreadCpuTime();
    int passes = 0;
    while (s.hWaveIn != 0) {
        QueueBlock(t.context);
        WaitBlock(t.context);
        ReleaseBlock(t.context);
        ++passes;
    }
    const auto wall = std::chrono::steady_clock::now() - start;
    const auto cpu = ThreadCpuTime() - cpuBefore;
    // Three blocks of 256 ms, then the fourth gives up after 2.256 s. The
    // device hands each block over whole, so the window's thread has a
    // block's time to queue the next one; a sanitizer's slowdown can still
    // make it miss one, and then an earlier block is the one that waits out
    // the bound.
    if (kChecksRealTime) {
        EXPECT_EQ(passes, 4);
    } else {
        EXPECT_GE(passes, 2);
        EXPECT_LE(passes, 4);
    }
    EXPECT_GE(wall, 2256ms + (passes - 2) * 256ms);
    EXPECT_LT(std::chrono::duration<double>(cpu).count(),
              0.1 * std::chrono::duration<double>(wall).count());
    EXPECT_EQ(t.alerts.messages.size(), 1u);
}

TEST(BlockProtocol, WaitWithNoDeviceReturnsAtOnce) {
    ScriptedCapture t(ThreeGoodDevices(), 64);
    const auto start = std::chrono::steady_clock::now();
    WaitBlock(t.context);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_TRUE(t.alerts.messages.empty());
    EXPECT_TRUE(t.waveIn.Calls().empty());
}

// A source that takes seconds to wake at the open, longer than a later
// block may take but within the first block's allowance, then records in
// real time: every block arrives and nothing is reported.
TEST(BlockProtocol, TheFirstBlockMayComeLateOnce) {
    DeviceScript script = CounterDevice(8000, 64);
    script.wakeUp = 3500ms;
    ScriptedCapture t(script, 64);
    AnalyserState& s = *t.state;
    Open(t);
    EXPECT_TRUE(s.AwaitingFirstBlock);
    const auto start = std::chrono::steady_clock::now();
    for (int pass = 0; pass < 4; ++pass) {
        QueueBlock(t.context);
        WaitBlock(t.context);
        ReleaseBlock(t.context);
        ASSERT_NE(s.hWaveIn, 0u) << "pass " << pass;
        EXPECT_FALSE(s.AwaitingFirstBlock);
        EXPECT_TRUE(IsOneStretch(CompletedBlock(s), 64)) << "pass " << pass;
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, 3500ms);
    EXPECT_TRUE(t.alerts.messages.empty());
    CloseInputDevice(t.context);
}

TEST(BlockProtocol, WaitBoundIsTheBlockDurationPlusTwoSecondsOrFiveForTheFirst) {
    struct Case {
        std::uint32_t bytes;
        bool first;
        std::chrono::nanoseconds bound;
    };
    for (const Case c :
         {Case{128, false, 2008ms}, Case{2048, false, 2128ms}, Case{131072, false, 10192ms},
          Case{128, true, 5008ms}, Case{2048, true, 5128ms}, Case{131072, true, 13192ms}}) {
        auto state = std::make_unique<AnalyserState>();
        AnalyserState& s = *state;
        s.WaveHdr.dwBufferLength = c.bytes;
        s.AwaitingFirstBlock = c.first;
        EXPECT_EQ(WaitBound(s), c.bound) << c.bytes << (c.first ? " first" : "");
        if (!c.first) {
            EXPECT_EQ(BlockWaitBound(s.WaveHdr), c.bound) << c.bytes;
        }
    }
}
