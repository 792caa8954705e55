#include "analysis/window_tables.h"

#include "analysis/analysis_constants.h"

#include <cmath>

namespace {

// The windows are periodic (denominator N) and every entry is computed in
// double and rounded once to single when stored.
double Angle(std::int32_t i, std::int32_t n) {
    return (kTwoPi * i) / n;
}

template <typename EntryOfAngle> void FillTable(AnalyserState& s, EntryOfAngle entry) {
    const std::int32_t n = s.FFTPoints;
    for (std::int32_t i = 0; i < n; ++i) {
        s.WindTable[i] = static_cast<float>(entry(Angle(i, n)));
    }
}

} // namespace

void WindNone(AnalyserState& s) {
    const std::int32_t n = s.FFTPoints;
    for (std::int32_t i = 0; i < n; ++i) {
        s.WindTable[i] = 0.5f;
    }
}

void WindHamming(AnalyserState& s) {
    FillTable(s, [](double theta) { return 0.54 - (0.46 * std::cos(theta)); });
}

void WindHanning(AnalyserState& s) {
    FillTable(s, [](double theta) { return 0.5 - (0.5 * std::cos(theta)); });
}

void WindBlackHarris(AnalyserState& s) {
    FillTable(s, [](double theta) {
        const double c1 = std::cos(theta);
        const double c2 = std::cos(theta * 2);
        return (0.42323 - (0.49755 * c1)) + (0.07922 * c2);
    });
}

void BuildWindowByIndex(AnalyserState& s, int listIndex) {
    switch (listIndex) {
    case 0:
        WindNone(s);
        break;
    case 1:
        WindHamming(s);
        break;
    case 2:
        WindHanning(s);
        break;
    case 3:
        WindBlackHarris(s);
        break;
    default:
        break;
    }
}
