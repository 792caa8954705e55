#include "capture/block_filler.h"

#include "capture/header_done.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// Copies count samples, or writes count zeros when there are none.
void CopyOrSilence(const std::int16_t* from, std::size_t count, std::int16_t* to) {
    if (from != nullptr) {
        std::memcpy(to, from, count * sizeof(std::int16_t));
    } else {
        std::fill_n(to, count, std::int16_t{0});
    }
}

} // namespace

MMRESULT BlockFiller::Prepare(WAVEHDR* header, std::uint32_t headerSize) {
    if (header == nullptr || headerSize < sizeof(WAVEHDR)) {
        return MMSYSERR_INVALPARAM;
    }
    header->dwFlags.fetch_or(WHDR_PREPARED, std::memory_order_relaxed);
    return MMSYSERR_NOERROR;
}

MMRESULT BlockFiller::Add(WAVEHDR* header, std::uint32_t headerSize) {
    if (header == nullptr || headerSize < sizeof(WAVEHDR)) {
        return MMSYSERR_INVALPARAM;
    }
    if ((header->dwFlags.load(std::memory_order_relaxed) & WHDR_PREPARED) == 0) {
        return WAVERR_UNPREPARED;
    }
    std::lock_guard lock(mutex_);
    if (stopped_) {
        return MMSYSERR_ERROR;
    }
    if (queued_ != nullptr) {
        return WAVERR_STILLPLAYING;
    }
    header->dwFlags.fetch_and(~WHDR_DONE, std::memory_order_relaxed);
    header->dwBytesRecorded = 0;
    queued_ = header;
    data_ = reinterpret_cast<std::int16_t*>(header->lpData);
    capacity_ = header->dwBufferLength / sizeof(std::int16_t);
    filled_ = 0;
    TakeKeptLocked();
    if (filled_ == capacity_) {
        CompleteLocked();
    }
    return MMSYSERR_NOERROR;
}

MMRESULT BlockFiller::Unprepare(WAVEHDR* header, std::uint32_t headerSize) {
    if (header == nullptr || headerSize < sizeof(WAVEHDR)) {
        return MMSYSERR_INVALPARAM;
    }
    std::lock_guard lock(mutex_);
    if (queued_ == header) {
        return WAVERR_STILLPLAYING;
    }
    header->dwFlags.fetch_and(~WHDR_PREPARED, std::memory_order_relaxed);
    return MMSYSERR_NOERROR;
}

void BlockFiller::Stop() {
    std::lock_guard lock(mutex_);
    if (queued_ != nullptr) {
        CompleteLocked();
    }
    carryCount_ = 0;
    stopped_ = true;
}

void BlockFiller::Deliver(const std::int16_t* samples, std::size_t count) {
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock() || stopped_) {
        return;
    }
    if (queued_ == nullptr) {
        // Between two blocks. The rest of a fragment that the server hands
        // over in pieces joins what its first piece left for the next block,
        // as a driver's buffer would keep it; anything else arrives while
        // nothing is queued, and is not recorded.
        if (carryCount_ > 0 &&
            std::chrono::steady_clock::now() - completedByChunk_ < kSameHandOver) {
            KeepMoreLocked(samples, count);
        }
        return;
    }
    const std::size_t n = std::min(count, capacity_ - filled_);
    CopyOrSilence(samples, n, data_ + filled_);
    filled_ += n;
    if (filled_ == capacity_) {
        KeepForNextBlockLocked(samples == nullptr ? nullptr : samples + n, count - n);
        completedByChunk_ = std::chrono::steady_clock::now();
        CompleteLocked();
    }
}

// Appends to what is kept, as far as the carry has room.
void BlockFiller::KeepMoreLocked(const std::int16_t* samples, std::size_t count) {
    std::copy_n(carry_.begin() + static_cast<std::ptrdiff_t>(carryBegin_), carryCount_,
                carry_.begin());
    carryBegin_ = 0;
    const std::size_t n = std::min(count, carry_.size() - carryCount_);
    CopyOrSilence(samples, n, carry_.data() + carryCount_);
    carryCount_ += n;
}

// Called only as a chunk completes a block, when nothing is kept: a queueing
// either empties the carry into its block or completes that block at once.
void BlockFiller::KeepForNextBlockLocked(const std::int16_t* samples, std::size_t count) {
    // The samples right after the block are the ones the next block needs;
    // of an overlong rest, the end goes.
    carryBegin_ = 0;
    carryCount_ = std::min(count, carry_.size());
    CopyOrSilence(samples, carryCount_, carry_.data());
}

void BlockFiller::TakeKeptLocked() {
    const std::size_t n = std::min(carryCount_, capacity_ - filled_);
    if (n == 0) {
        return; // also keeps an empty block's null buffer out of memcpy
    }
    std::memcpy(data_ + filled_, carry_.data() + carryBegin_, n * sizeof(std::int16_t));
    filled_ += n;
    carryBegin_ += n;
    carryCount_ -= n;
}

void BlockFiller::CompleteLocked() {
    WAVEHDR* header = queued_;
    queued_ = nullptr;
    header->dwBytesRecorded = static_cast<std::uint32_t>(filled_ * sizeof(std::int16_t));
    header->reserved = static_cast<std::uintptr_t>(
        std::chrono::steady_clock::now().time_since_epoch() / std::chrono::nanoseconds(1));
    // The last touch of the header: from here on it belongs to the waiter.
    MarkHeaderDone(*header);
}
