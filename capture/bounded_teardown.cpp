#include "capture/bounded_teardown.h"

#include <thread>

bool BoundedTeardown::Run(std::function<void()> job) {
    auto progress = std::make_shared<Progress>();
    last_ = progress;
    std::thread([progress, job = std::move(job)] {
        job();
        {
            std::lock_guard lock(progress->mutex);
            progress->done = true;
        }
        progress->finished.notify_all();
    }).detach();
    std::unique_lock lock(progress->mutex);
    return progress->finished.wait_for(lock, bound_, [&] { return progress->done; });
}

bool BoundedTeardown::Pending() const {
    if (!last_) {
        return false;
    }
    std::lock_guard lock(last_->mutex);
    return !last_->done;
}
