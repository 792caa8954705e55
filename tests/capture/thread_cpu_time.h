// CPU time of the calling thread, to tell a sleeping wait from a spinning one.
#pragma once

#include <chrono>
#include <ctime>

inline std::chrono::nanoseconds ThreadCpuTime() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}
