// The one-header ping-pong protocol of the run loop: each pass queues the
// buffer PingPongFlag names, analyses the other one, waits for the queued
// one to fill and releases it, flipping PingPongFlag.
#pragma once

#include "capture/capture_context.h"

#include <chrono>

// How long WaitBlock waits beyond the block's own duration before it gives
// the device up.
inline constexpr std::chrono::seconds kDeviceSilenceAllowance{2};

// The same for the first block after an open, once: a source that has to
// wake up first delivers nothing for a while. The monitor of a sink that
// the sound server suspended while idle sends its first data 2.0 s after
// the stream connects; a USB sound card resuming from autosuspend or a
// Bluetooth headset switching to its microphone profile can take seconds.
// Five seconds, two and a half times the suspended sink's wake-up, leave
// room for a slower device and a busy machine, while a device that never
// starts is still reported soon after the user pressed Start.
inline constexpr std::chrono::seconds kFirstBlockAllowance{5};

// Hands the device BufA (PingPongFlag 0) or BufB (1) for FFTPoints samples.
void QueueBlock(CaptureContext& c);

// Sleeps until the device marks the header done, inside c.waitHost's loop
// when there is one. When no block completes within WaitBound, counted from
// the start of the wait (the analysis before it only adds slack), the device
// is reset and closed, hWaveIn becomes 0 (so the run loop stops) and the
// user is told once. A completed block clears AwaitingFirstBlock.
void WaitBlock(CaptureContext& c);

// Takes the header back and flips PingPongFlag.
void ReleaseBlock(CaptureContext& c);

// The longest WaitBlock waits for the block the header describes, once a
// block has completed since the open: its duration plus
// kDeviceSilenceAllowance.
std::chrono::nanoseconds BlockWaitBound(const WAVEHDR& header);

// The longest WaitBlock waits for the block now queued: BlockWaitBound, or
// the block's duration plus kFirstBlockAllowance while AwaitingFirstBlock.
std::chrono::nanoseconds WaitBound(const AnalyserState& s);
