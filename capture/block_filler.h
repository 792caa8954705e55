// The device side of the one queued header, shared by every backend.
//
// The window's thread prepares, queues and unprepares the header; the
// device's thread delivers recorded samples in chunks of any length. When
// the buffer is full the header is marked done (MarkHeaderDone), which
// publishes the samples and wakes the window's thread sleeping in WaitBlock.
//
// A block boundary may fall inside a chunk. Like a driver's own buffer, the
// filler keeps the rest of that chunk (up to kCarryCapacity samples) and
// starts the next queued block with it, so that a backend's chunk size never
// costs samples; further pieces of the same hand-over join it. Everything
// else that arrives while no header is queued is dropped.
#pragma once

#include "capture/wave_records.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>

class BlockFiller {
  public:
    // The most samples kept from a chunk for the next block: half a second,
    // more than any backend hands over at once. Beyond it, the end of an
    // overlong chunk is dropped.
    static constexpr std::size_t kCarryCapacity = 4096;

    // The window's side. Each checks the header and its size argument.
    static MMRESULT Prepare(WAVEHDR* header, std::uint32_t headerSize);
    // Starts the block with what the last chunk left over; when that fills
    // it, the header is done before Add returns.
    MMRESULT Add(WAVEHDR* header, std::uint32_t headerSize);
    MMRESULT Unprepare(WAVEHDR* header, std::uint32_t headerSize);

    // Hands back a queued header marked done and refuses all later
    // deliveries and queueings. It waits at most for one chunk's copy.
    void Stop();

    // How soon after a chunk completed a block a further chunk still counts
    // as part of the same hand-over: a sound server may hand one fragment
    // over in several pieces within microseconds.
    static constexpr std::chrono::milliseconds kSameHandOver{5};

    // The device's side. Never blocks: a chunk that arrives while the
    // window's thread is queueing or stopping is dropped. Null samples
    // stand for count samples of silence (input the device lost).
    void Deliver(const std::int16_t* samples, std::size_t count);

  private:
    void KeepForNextBlockLocked(const std::int16_t* samples, std::size_t count);
    void KeepMoreLocked(const std::int16_t* samples, std::size_t count);
    void TakeKeptLocked();
    void CompleteLocked();

    std::mutex mutex_;
    WAVEHDR* queued_ = nullptr;
    std::int16_t* data_ = nullptr;
    std::size_t capacity_ = 0; // samples
    std::size_t filled_ = 0;
    bool stopped_ = false;
    // The rest of the chunk that completed the last block, and of its hand-
    // over: carryCount_ samples from carryBegin_. Only ever non-empty while nothing is queued,
    // or for the moment a queueing takes from it.
    std::array<std::int16_t, kCarryCapacity> carry_{};
    std::size_t carryBegin_ = 0;
    std::size_t carryCount_ = 0;
    // When the last block was completed by a chunk.
    std::chrono::steady_clock::time_point completedByChunk_;
};
