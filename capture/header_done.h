// The done flag of the queued header as a sleeping rendezvous.
//
// The device side marks a header done and wakes whoever waits for it; the
// window's thread sleeps in the kernel until then, or until a deadline.
// Both sides meet on the header's own dwFlags word (a Linux futex), so the
// wake-up needs no state beside the header, and a waiter that comes late
// sees the bit at once. Every backend marks headers done through
// MarkHeaderDone (via BlockFiller), so every backend wakes the waiter.
#pragma once

#include "capture/wave_records.h"

#include <chrono>

// Sets WHDR_DONE with release ordering, then wakes every thread sleeping in
// WaitHeaderDone on this header, and the header's own wakeUp if it has one.
// The header must outlive the call; the waiter may already be using it
// again when the wake-ups are sent, which is harmless: a waiter always
// checks the bit again.
void MarkHeaderDone(WAVEHDR& header);

// Whether WHDR_DONE is set, read with acquire ordering: once it is, the
// buffer's samples are visible.
bool HeaderIsDone(const WAVEHDR& header);

// Sleeps until WHDR_DONE is set in the header (true) or the deadline of the
// steady clock passes (false). Returns at once when the bit is already set.
// The bit is read with acquire ordering, so once this returns true the
// buffer's samples are visible.
bool WaitHeaderDone(const WAVEHDR& header, std::chrono::steady_clock::time_point deadline);
