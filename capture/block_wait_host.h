// What the window's thread may do while a queued block records.
//
// Left alone, the block wait sleeps on the header's done flag. A window
// must meanwhile keep answering its window system (repaints, pings, a
// close), so it can hand the wait a host: the wait then sleeps inside the
// host's own loop, and the device side wakes that loop when it marks the
// header done. What the host serves is its business; it must run nothing
// that touches the buffers or the analyser's settings.
#pragma once

#include "capture/wave_records.h"

#include <chrono>

class BlockWaitHost {
  public:
    // Serves what arrives, sleeping while nothing does, and returns once
    // something was served, the wake-up below came, or the deadline passed.
    // It may return early: the caller looks at the header and the clock
    // again either way. A wake-up sent before the call makes it return at
    // once rather than being lost.
    virtual void ServeUntil(std::chrono::steady_clock::time_point deadline) = 0;

    // How the device side wakes ServeUntil from any thread. A function and
    // its context rather than the host itself, so that a device thread that
    // marks a header done just as the window goes away calls nothing that
    // has gone with it.
    virtual HeaderWakeUp WakeUp() const = 0;

  protected:
    ~BlockWaitHost() = default;
};
