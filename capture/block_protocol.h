// The one-header ping-pong protocol of the run loop: each pass queues the
// buffer PingPongFlag names, analyses the other one, waits for the queued
// one to fill and releases it, flipping PingPongFlag.
#pragma once

#include "capture/capture_context.h"

#include <chrono>

// How long WaitBlock waits beyond the block's own duration before it gives
// the device up.
inline constexpr std::chrono::seconds kDeviceSilenceAllowance{2};

// Hands the device BufA (PingPongFlag 0) or BufB (1) for FFTPoints samples.
void QueueBlock(CaptureContext& c);

// Sleeps until the device marks the header done, inside c.waitHost's loop
// when there is one. When no block completes
// within the block's duration plus kDeviceSilenceAllowance, counted from the
// start of the wait (the analysis before it only adds slack), the device is
// reset and closed, hWaveIn becomes 0 (so the run loop stops) and the user
// is told once.
void WaitBlock(CaptureContext& c);

// Takes the header back and flips PingPongFlag.
void ReleaseBlock(CaptureContext& c);

// The longest WaitBlock waits for the block the header describes.
std::chrono::nanoseconds BlockWaitBound(const WAVEHDR& header);
