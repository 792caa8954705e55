#pragma once

#include "analysis/analyser_state.h"

#include <memory>

// The state record is about 1 MB: tests keep it on the heap, as the window does.
inline std::unique_ptr<AnalyserState> NewState(std::int32_t points = 0) {
    auto s = std::make_unique<AnalyserState>();
    s->FFTPoints = points;
    return s;
}
