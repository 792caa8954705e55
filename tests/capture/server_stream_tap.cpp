// The tap sits in front of libpulse's pa_stream_peek: the test executable
// defines the function, so the backend's calls link here and go on to
// libpulse's own, which the dynamic linker finds next in line.
#include "server_stream_tap.h"

#include <pulse/stream.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <utility>

namespace {

// The backend peeks on libpulse's thread while the test reads on its own.
std::mutex tapLock;
bool recording = false;
std::vector<std::int16_t> tapped;

using PeekFunction = int (*)(pa_stream*, const void**, std::size_t*);

PeekFunction LibpulsePeek() {
    static const auto peek = reinterpret_cast<PeekFunction>(dlsym(RTLD_NEXT, "pa_stream_peek"));
    if (peek == nullptr) {
        std::cerr << "server_stream_tap: libpulse's pa_stream_peek not found\n";
        std::abort();
    }
    return peek;
}

// Where `block` lies in `sent` at or after `from`: its offset, or, when no
// stretch there equals it, sent.size() and in `agreeing` the most samples
// from its start that any stretch matches.
std::size_t FindStretch(const std::vector<std::int16_t>& sent, std::size_t from,
                        const std::vector<std::int16_t>& block, std::size_t& agreeing) {
    agreeing = 0;
    for (std::size_t at = from; at < sent.size(); ++at) {
        const std::size_t n = std::min(block.size(), sent.size() - at);
        const auto differ = std::mismatch(block.begin(), block.begin() + n, sent.begin() + at);
        const auto same = static_cast<std::size_t>(differ.first - block.begin());
        if (same == block.size()) {
            return at;
        }
        agreeing = std::max(agreeing, same);
    }
    return sent.size();
}

} // namespace

extern "C" int pa_stream_peek(pa_stream* stream, const void** data, std::size_t* bytes) {
    const int result = LibpulsePeek()(stream, data, bytes);
    if (result == 0 && *bytes > 0) {
        std::lock_guard<std::mutex> lock(tapLock);
        if (recording) {
            const std::size_t samples = *bytes / sizeof(std::int16_t);
            const std::size_t at = tapped.size();
            tapped.resize(at + samples); // a hole (no data) is silence, as the backend reads it
            if (*data != nullptr) {
                std::memcpy(tapped.data() + at, *data, samples * sizeof(std::int16_t));
            }
        }
    }
    return result;
}

namespace ServerStreamTap {

void Start() {
    std::lock_guard<std::mutex> lock(tapLock);
    tapped.clear();
    recording = true;
}

std::vector<std::int16_t> Take() {
    std::lock_guard<std::mutex> lock(tapLock);
    recording = false;
    return std::move(tapped);
}

std::vector<std::size_t> PlaceBlocks(const std::vector<std::int16_t>& sent,
                                     const std::vector<std::vector<std::int16_t>>& blocks,
                                     std::string& notSent) {
    std::vector<std::size_t> placed;
    std::size_t from = 0;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        std::size_t agreeing = 0;
        placed.push_back(FindStretch(sent, from, blocks[k], agreeing));
        if (placed.back() == sent.size()) {
            notSent += " " + std::to_string(k) + ":" + std::to_string(agreeing);
        } else {
            from = placed.back() + blocks[k].size();
        }
    }
    return placed;
}

} // namespace ServerStreamTap
