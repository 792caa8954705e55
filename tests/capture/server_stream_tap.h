// What libpulse handed the backend, in order: everything the server sent on
// the record stream, before the block filler saw it. A test compares the
// blocks the program completed with this stream to tell input the program
// lost from input the server never sent.
#pragma once

#include <cstdint>
#include <vector>

namespace ServerStreamTap {

// Starts recording afresh; until then, and after Take, peeks pass through
// unrecorded.
void Start();

// Ends recording and returns what was sent meanwhile, holes as silence.
std::vector<std::int16_t> Take();

} // namespace ServerStreamTap
