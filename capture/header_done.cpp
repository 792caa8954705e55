#include "capture/header_done.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#include <type_traits>

namespace {

// The futex works on the 32-bit word itself, which std::atomic<uint32_t>
// holds unadorned on every Linux target.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
// The absolute timeout below is on CLOCK_MONOTONIC, which is the steady
// clock's own on Linux.
static_assert(std::chrono::steady_clock::is_steady);

std::uint32_t* FutexWord(const WAVEHDR& header) {
    return reinterpret_cast<std::uint32_t*>(
        const_cast<std::atomic<std::uint32_t>*>(&header.dwFlags));
}

timespec MonotonicTimespec(std::chrono::steady_clock::time_point t) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch());
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns.count() / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(ns.count() % 1'000'000'000);
    return ts;
}

} // namespace

void MarkHeaderDone(WAVEHDR& header) {
    // Read while the header is still the device's: once the bit is set, the
    // waiter may queue it again and write a new wakeUp.
    const HeaderWakeUp wakeUp = header.wakeUp;
    header.dwFlags.fetch_or(WHDR_DONE, std::memory_order_release);
    syscall(SYS_futex, FutexWord(header), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    if (wakeUp.call != nullptr) {
        wakeUp.call(wakeUp.context);
    }
}

bool HeaderIsDone(const WAVEHDR& header) {
    return (header.dwFlags.load(std::memory_order_acquire) & WHDR_DONE) != 0;
}

bool WaitHeaderDone(const WAVEHDR& header, std::chrono::steady_clock::time_point deadline) {
    const timespec until = MonotonicTimespec(deadline);
    for (;;) {
        const std::uint32_t flags = header.dwFlags.load(std::memory_order_acquire);
        if ((flags & WHDR_DONE) != 0) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        // Sleeps only while the word still holds what was just read, so a
        // bit set between the load and the call is never slept through.
        // FUTEX_WAIT_BITSET takes an absolute time on CLOCK_MONOTONIC. A
        // wake-up, a signal, a changed word or the timeout all come back
        // here to look at the bit and the clock again.
        syscall(SYS_futex, FutexWord(header), FUTEX_WAIT_BITSET_PRIVATE, flags, &until, nullptr,
                FUTEX_BITSET_MATCH_ANY);
    }
}
