// What libpulse handed the backend, in order: everything the server sent on
// the record stream, before the block filler saw it. A test compares the
// blocks the program completed with this stream to tell input the program
// lost from input the server never sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ServerStreamTap {

// Starts recording afresh; until then, and after Take, peeks pass through
// unrecorded.
void Start();

// Ends recording and returns what was sent meanwhile, holes as silence.
std::vector<std::int16_t> Take();

// Records for its lifetime, so that a test that stops early leaves the tap
// off for the tests after it.
class Scope {
  public:
    Scope() { Start(); }
    ~Scope() { Take(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

// Where each block lies in `sent`, each starting after the one before it
// ended. A block that no stretch there equals gets sent.size() and is named
// in `notSent` as block:samples from its start that some stretch matches.
std::vector<std::size_t> PlaceBlocks(const std::vector<std::int16_t>& sent,
                                     const std::vector<std::vector<std::int16_t>>& blocks,
                                     std::string& notSent);

} // namespace ServerStreamTap
