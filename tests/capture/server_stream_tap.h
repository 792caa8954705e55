// What libpulse handed the backend, in order: everything the server sent on
// the record stream, before the block filler saw it. A test compares the
// blocks the program completed with this stream to tell input the program
// lost from input the server never sent.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Where `block` lies in `sent` at or after `from`: its offset, or, when no
// stretch of `sent` there equals it, sent.size() and in `agreeing` the most
// samples from its start that any stretch matches.
std::size_t FindStretch(const std::vector<std::int16_t>& sent, std::size_t from,
                        const std::vector<std::int16_t>& block, std::size_t& agreeing);

} // namespace ServerStreamTap
