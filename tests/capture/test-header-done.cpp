// The sleeping rendezvous on the header's done bit: it returns when the bit
// is set and not before, honours its deadline, and sleeps meanwhile.
#include "capture/header_done.h"
#include "thread_cpu_time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A spinning wait burns about as much CPU as wall time; a sleeping one a
// tiny fraction. A tenth tells them apart even on a loaded machine.
constexpr double kSleepingCpuShare = 0.1;

double CpuShare(std::chrono::nanoseconds cpu, Clock::duration wall) {
    return std::chrono::duration<double>(cpu).count() / std::chrono::duration<double>(wall).count();
}

} // namespace

TEST(HeaderDone, ABitAlreadySetReturnsAtOnceEvenPastTheDeadline) {
    WAVEHDR header;
    MarkHeaderDone(header);
    EXPECT_TRUE(WaitHeaderDone(header, Clock::now() - 1s));
    EXPECT_EQ(header.dwFlags.load(), WHDR_DONE);
}

TEST(HeaderDone, WithoutTheBitTheWaitSleepsUntilTheDeadline) {
    WAVEHDR header;
    header.dwFlags = WHDR_PREPARED;
    const auto start = Clock::now();
    const auto cpuBefore = ThreadCpuTime();
    EXPECT_FALSE(WaitHeaderDone(header, start + 300ms));
    const auto wall = Clock::now() - start;
    EXPECT_GE(wall, 300ms);
    EXPECT_LT(wall, 2s);
    EXPECT_LT(CpuShare(ThreadCpuTime() - cpuBefore, wall), kSleepingCpuShare);
}

TEST(HeaderDone, TheDeviceSideWakesTheSleeperWhenItMarksTheHeader) {
    WAVEHDR header;
    header.dwFlags = WHDR_PREPARED;
    int sample = 0;
    std::atomic<bool> marked{false};
    // Taken before the device's thread starts its 300 ms, however late the
    // scheduler lets this thread go on.
    const auto start = Clock::now();
    std::thread device([&] {
        std::this_thread::sleep_for(150ms);
        // Other bits change first: the waiter must keep sleeping.
        header.dwFlags.fetch_and(~WHDR_PREPARED);
        std::this_thread::sleep_for(150ms);
        sample = 1234;
        marked = true;
        MarkHeaderDone(header);
    });
    const auto cpuBefore = ThreadCpuTime();
    const bool done = WaitHeaderDone(header, start + 20s);
    const auto wall = Clock::now() - start;
    const auto cpu = ThreadCpuTime() - cpuBefore;
    device.join();
    EXPECT_TRUE(done);
    EXPECT_TRUE(marked);
    EXPECT_EQ(sample, 1234); // published before the bit
    EXPECT_GE(wall, 300ms);
    EXPECT_LT(wall, 5s); // woken, not left to the deadline
    EXPECT_LT(CpuShare(cpu, wall), kSleepingCpuShare);
}

TEST(HeaderDone, EveryMarkingWakesTheWaiterOfThatRound) {
    // Rounds of queue-and-wait, as the run loop does them: the bit is cleared
    // for the next round only after the waiter has returned.
    WAVEHDR header;
    std::atomic<int> round{0};
    constexpr int kRounds = 200;
    std::thread device([&] {
        for (int r = 1; r <= kRounds; ++r) {
            while (round.load() != r) {
                std::this_thread::yield();
            }
            MarkHeaderDone(header);
        }
    });
    const auto start = Clock::now();
    for (int r = 1; r <= kRounds; ++r) {
        header.dwFlags.store(0);
        round.store(r);
        ASSERT_TRUE(WaitHeaderDone(header, Clock::now() + 10s)) << "round " << r;
    }
    device.join();
    EXPECT_LT(Clock::now() - start, 10s);
}
