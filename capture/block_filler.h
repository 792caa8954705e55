// The device side of the one queued header, shared by every backend.
//
// The window's thread prepares, queues and unprepares the header; the
// device's thread delivers recorded samples in chunks of any length. A block
// boundary may fall inside a chunk: the rest of that chunk is dropped, as is
// everything that arrives while no header is queued. When the buffer is
// full the header is marked done (MarkHeaderDone), which publishes the
// samples and wakes the window's thread sleeping in WaitBlock.
#pragma once

#include "capture/wave_records.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

class BlockFiller {
  public:
    // The window's side. Each checks the header and its size argument.
    static MMRESULT Prepare(WAVEHDR* header, std::uint32_t headerSize);
    MMRESULT Add(WAVEHDR* header, std::uint32_t headerSize);
    MMRESULT Unprepare(WAVEHDR* header, std::uint32_t headerSize);

    // Hands back a queued header marked done and refuses all later
    // deliveries and queueings. It waits at most for one chunk's copy.
    void Stop();

    // The device's side. Never blocks: a chunk that arrives while the
    // window's thread is queueing or stopping is dropped.
    void Deliver(const std::int16_t* samples, std::size_t count);

  private:
    void CompleteLocked();

    std::mutex mutex_;
    WAVEHDR* queued_ = nullptr;
    std::int16_t* data_ = nullptr;
    std::size_t capacity_ = 0; // samples
    std::size_t filled_ = 0;
    bool stopped_ = false;
};
