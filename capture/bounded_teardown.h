// Runs a teardown that can block on a vanished device, but waits for it
// only so long.
//
// Closing a PortAudio stream whose PulseAudio server is frozen blocks for
// tens of seconds inside libpulse. The job runs on a detached thread of its
// own; when it has not finished within the bound it is abandoned and ends
// by itself once the server answers or dies. Until then Pending() is true,
// and the library must not be used from another thread or terminated.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class BoundedTeardown {
  public:
    explicit BoundedTeardown(std::chrono::milliseconds bound) : bound_(bound) {}

    // True when the job finished within the bound. Must not be called while
    // an earlier job is pending.
    bool Run(std::function<void()> job);
    bool Pending() const;

  private:
    struct Progress {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
    };

    std::chrono::milliseconds bound_;
    std::shared_ptr<Progress> last_;
};
