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
    // Waits for the window's thread rather than dropping the chunk: that
    // thread holds the lock only while it copies at most one carry, and a
    // chunk dropped while a block is queued would leave a gap inside it.
    std::lock_guard lock(mutex_);
    if (stopped_) {
        return;
    }
    if (queued_ == nullptr) {
        // Between two blocks. The rest of a fragment that the server hands
        // over in pieces joins what its first piece left for the next block,
        // as a driver's buffer would keep it. Anything else arrives while
        // nothing is queued and is not recorded; what was kept goes with
        // it, since the next block has to go on from where the kept
        // samples end, and they no longer meet the input that follows.
        if (std::chrono::steady_clock::now() - completedByChunk_ < kSameHandOver) {
            KeepMoreLocked(samples, count);
        } else {
            DropKeptLocked();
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

// Appends to what is kept. When the carry overflows its oldest samples go,
// so that what is kept still ends where the input goes on.
void BlockFiller::KeepMoreLocked(const std::int16_t* samples, std::size_t count) {
    const std::size_t capacity = carry_.size();
    if (count >= capacity) {
        const std::size_t skip = count - capacity;
        carryBegin_ = 0;
        carryCount_ = capacity;
        CopyOrSilence(samples == nullptr ? nullptr : samples + skip, capacity, carry_.data());
        return;
    }
    const std::size_t old = std::min(carryCount_, capacity - count); // the newest of them
    // The kept samples move to the front; the two ranges may overlap.
    std::memmove(carry_.data(), carry_.data() + carryBegin_ + carryCount_ - old,
                 old * sizeof(std::int16_t));
    carryBegin_ = 0;
    CopyOrSilence(samples, count, carry_.data() + old);
    carryCount_ = old + count;
}

// Called only as a chunk completes a block, when nothing is kept: a queueing
// either empties the carry into its block or completes that block at once.
void BlockFiller::KeepForNextBlockLocked(const std::int16_t* samples, std::size_t count) {
    // The next block goes on from the end of what is kept: of an overlong
    // rest, the start goes, between the two blocks.
    const std::size_t skip = count > carry_.size() ? count - carry_.size() : 0;
    carryBegin_ = 0;
    carryCount_ = count - skip;
    CopyOrSilence(samples == nullptr ? nullptr : samples + skip, carryCount_, carry_.data());
}

// Input was lost since the last block: nothing before the loss may start
// the next one, and the hand-over that left it is over.
void BlockFiller::DropKeptLocked() {
    carryBegin_ = 0;
    carryCount_ = 0;
    completedByChunk_ = {};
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
