#include "capture/bounded_teardown.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace std::chrono_literals;

TEST(BoundedTeardown, AJobThatFinishesIsWaitedFor) {
    BoundedTeardown teardown(2s);
    std::atomic<bool> ran{false};
    EXPECT_TRUE(teardown.Run([&] {
        std::this_thread::sleep_for(20ms);
        ran = true;
    }));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(teardown.Pending());
}

TEST(BoundedTeardown, AStuckJobIsAbandonedAtTheBoundAndEndsOnItsOwn) {
    BoundedTeardown teardown(100ms);
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(teardown.Run([released] { released.wait(); }));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, 100ms);
    EXPECT_LT(waited, 100ms + 1s); // slack for a stalled scheduler
    EXPECT_TRUE(teardown.Pending());

    release->set_value();
    const auto limit = std::chrono::steady_clock::now() + 5s;
    while (teardown.Pending() && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_FALSE(teardown.Pending());
}
