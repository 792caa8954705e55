#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Google Benchmark 1.8 replaced a run's error_occurred with skipped (an
// enum whose zero is "not skipped"); 1.7 has only the former. Whichever the
// installed version has is chosen here.
template <class Run> auto RunFailed(const Run& run, int) -> decltype(run.error_occurred, bool()) {
    return run.error_occurred;
}
template <class Run> auto RunFailed(const Run& run, long) -> decltype(run.skipped, bool()) {
    return run.skipped != decltype(run.skipped){};
}

// Keeps Google Benchmark's console output and remembers the seconds per
// iteration of every run by name, so that main can print a table of ratios
// afterwards.
class TableReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.iterations > 0 && !RunFailed(run, 0)) {
                seconds[run.benchmark_name()] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};
