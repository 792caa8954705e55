// The block wait inside a host's loop: the device side wakes the host when
// it marks the header done, the host may serve other things meanwhile, and
// the bound still ends the wait when the device has stopped.
#include "capture/block_protocol.h"
#include "capture/block_wait_host.h"
#include "capture/device_setup.h"
#include "capture/header_done.h"
#include "scripted_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace std::chrono_literals;

namespace {

// A host that sleeps on a condition variable, like an event loop with
// nothing to do, and counts why each sleep ended. Every `serveEvery`, if
// set, it returns as if it had served an event.
class SleepingHost final : public BlockWaitHost {
  public:
    explicit SleepingHost(std::chrono::milliseconds serveEvery = 0ms) : serveEvery_(serveEvery) {}

    void ServeUntil(std::chrono::steady_clock::time_point deadline) override {
        std::unique_lock lock(mutex_);
        ++serves;
        auto until = deadline;
        if (serveEvery_ > 0ms) {
            until = std::min(until, std::chrono::steady_clock::now() + serveEvery_);
        }
        if (!wake_.wait_until(lock, until, [this] { return pendingWakeUps_ > 0; })) {
            ++(until == deadline ? boundsReached : eventsServed);
            return;
        }
        --pendingWakeUps_;
        ++wokenByDevice;
    }

    HeaderWakeUp WakeUp() const override {
        return {[](void* self) { static_cast<SleepingHost*>(self)->Wake(); },
                const_cast<SleepingHost*>(this)};
    }

    int PendingWakeUps() {
        std::lock_guard lock(mutex_);
        return pendingWakeUps_;
    }

    int serves = 0;
    int wokenByDevice = 0;
    int eventsServed = 0;
    int boundsReached = 0;

  private:
    void Wake() {
        {
            std::lock_guard lock(mutex_);
            ++pendingWakeUps_;
        }
        wake_.notify_all();
    }

    std::chrono::milliseconds serveEvery_;
    std::mutex mutex_;
    std::condition_variable wake_;
    int pendingWakeUps_ = 0;
};

DeviceScript ToneDevice(double samplesPerSecond) {
    DeviceScript script = ThreeGoodDevices();
    script.signal = [](std::uint64_t n) { return static_cast<std::int16_t>(n % 30000 + 1); };
    script.samplesPerSecond = samplesPerSecond;
    return script;
}

} // namespace

TEST(BlockWaitHost, TheDeviceWakesTheHostForEveryBlock) {
    struct Case {
        const char* what;
        std::chrono::milliseconds serveEvery;
    };
    for (const Case c : {Case{"a host with nothing else to do", 0ms},
                         Case{"a host that serves an event every 20 ms", 20ms}}) {
        SCOPED_TRACE(c.what);
        SleepingHost host(c.serveEvery);
        ScriptedCapture t(ToneDevice(8000), 1024);
        t.context.waitHost = &host;
        InitDevices(t.context);
        ASSERT_TRUE(OpenInputDevice(t.context));
        AnalyserState& s = *t.state;
        constexpr int kPasses = 6;
        for (int pass = 0; pass < kPasses; ++pass) {
            QueueBlock(t.context);
            WaitBlock(t.context);
            ASSERT_NE(s.hWaveIn, 0u) << "pass " << pass;
            EXPECT_TRUE(HeaderIsDone(s.WaveHdr));
            const std::int16_t* block = s.PingPongFlag == 0 ? s.BufA.data() : s.BufB.data();
            EXPECT_NE(block[1023], 0) << "the block is not full";
            ReleaseBlock(t.context);
        }
        // Each block ends the wait by waking the host, never by the bound;
        // a wake-up that came while the host served an event is not lost.
        // (One for a block done before its wait began is taken by the next
        // wait, or, for the last block, left pending.)
        EXPECT_EQ(host.wokenByDevice + host.PendingWakeUps(), kPasses);
        EXPECT_EQ(host.boundsReached, 0);
        if (c.serveEvery > 0ms) {
            EXPECT_GT(host.eventsServed, 0);
        }
        EXPECT_TRUE(t.alerts.messages.empty());
        CloseInputDevice(t.context);
    }
}

TEST(BlockWaitHost, AWakeUpBeforeTheHostSleepsIsNotLost) {
    // The device records as fast as the thread runs, so the block is often
    // complete before the wait begins, or while the host is about to sleep.
    SleepingHost host;
    ScriptedCapture t(ToneDevice(0), 64);
    t.context.waitHost = &host;
    InitDevices(t.context);
    ASSERT_TRUE(OpenInputDevice(t.context));
    AnalyserState& s = *t.state;
    for (int pass = 0; pass < 200; ++pass) {
        QueueBlock(t.context);
        WaitBlock(t.context);
        // A lost wake-up would hold the wait until the bound, which gives
        // the device up.
        ASSERT_NE(s.hWaveIn, 0u) << "pass " << pass;
        ReleaseBlock(t.context);
    }
    EXPECT_EQ(host.boundsReached, 0);
    CloseInputDevice(t.context);
}

TEST(BlockWaitHost, TheBoundStillEndsTheWaitForAStoppedDevice) {
    SleepingHost host(50ms);
    DeviceScript script = ToneDevice(8000);
    script.stallAfter = 100;
    ScriptedCapture t(script, 64);
    t.context.waitHost = &host;
    InitDevices(t.context);
    ASSERT_TRUE(OpenInputDevice(t.context));
    AnalyserState& s = *t.state;
    int passes = 0;
    while (s.hWaveIn != 0 && passes < 10) {
        QueueBlock(t.context);
        const auto start = std::chrono::steady_clock::now();
        WaitBlock(t.context);
        const auto waited = std::chrono::steady_clock::now() - start;
        ReleaseBlock(t.context);
        ++passes;
        if (s.hWaveIn == 0) {
            EXPECT_GE(waited, BlockWaitBound(s.WaveHdr));
        }
    }
    EXPECT_EQ(s.hWaveIn, 0u);
    EXPECT_GT(host.eventsServed, 0); // the host went on serving until the bound
    EXPECT_EQ(t.alerts.messages,
              (std::vector<RecordingAlerts::Message>{
                  {"Wave input device stopped recording!!", "Woops", MessageIcon::Warning}}));
    EXPECT_FALSE(t.waveIn.IsRunning());
}
