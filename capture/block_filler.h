// The device side of the one queued header, shared by every backend.
//
// The window's thread prepares, queues and unprepares the header; the
// device's thread delivers recorded samples in chunks of any length. When
// the buffer is full the header is marked done (MarkHeaderDone), which
// publishes the samples and wakes the window's thread sleeping in WaitBlock.
//
// Every block is one unbroken stretch of the input. A block boundary may
// fall inside a chunk: like a driver's own buffer, the filler keeps the rest
// of that chunk (up to kCarryCapacity samples) and starts the next queued
// block with it, so that a backend's chunk size never costs samples;
// further pieces of the same hand-over join it. Anything else that arrives
// while no header is queued is dropped, and what was kept goes with it: the
// next block then starts with the input that follows the loss.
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
    // more than any backend hands over at once. Of an overlong rest, the
    // samples right after the block are dropped.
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

    // The device's side. Waits while the window's thread queues, unprepares
    // or stops, which each hold the lock for at most one carry's copy.
    // Null samples stand for count samples of silence (input the device
    // lost).
    void Deliver(const std::int16_t* samples, std::size_t count);

  private:
    void KeepForNextBlockLocked(const std::int16_t* samples, std::size_t count);
    void KeepMoreLocked(const std::int16_t* samples, std::size_t count);
    void DropKeptLocked();
    void TakeKeptLocked();
    void CompleteLocked();

    std::mutex mutex_;
    WAVEHDR* queued_ = nullptr;
    std::int16_t* data_ = nullptr;
    std::size_t capacity_ = 0; // samples
    std::size_t filled_ = 0;
    bool stopped_ = false;
    // The rest of the chunk that completed the last block, and of its hand-
    // over: carryCount_ samples from carryBegin_, which the input not yet
    // delivered goes on from. Only ever non-empty while nothing is queued,
    // or for the moment a queueing takes from it.
    std::array<std::int16_t, kCarryCapacity> carry_{};
    std::size_t carryBegin_ = 0;
    std::size_t carryCount_ = 0;
    // When the last block was completed by a chunk; cleared when input is
    // dropped, which ends that hand-over.
    std::chrono::steady_clock::time_point completedByChunk_;
};
