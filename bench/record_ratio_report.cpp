/*
 * Keeps the fastest real time per iteration of each benchmark as runs are reported, for ratios
 * printed afterwards. A name without a usable run gives NaN, which carries through a division and
 * prints as NOT MEASURED.
 */
#include "record_ratio_report.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace emrclient::bench {

void BestTimes::ReportRuns(const std::vector<Run>& runs) {
    std::vector<Run> shown;
    for (const Run& run : runs) {
        // Repetitions reach the console only as aggregates, yet each still counts below.
        if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1) {
            shown.push_back(run);
        }
        if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) {
            continue;
        }
        // The time covers the whole run: 0.2 s over 100 iterations gives 0.002 s.
        const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
        auto [entry, inserted] = best_.emplace(run.run_name.function_name, seconds);
        if (!inserted && seconds < entry->second) {
            entry->second = seconds;
        }
    }
    if (!shown.empty()) {
        ConsoleReporter::ReportRuns(shown);
    }
}

double BestTimes::Best(const std::string& name) const {
    auto entry = best_.find(name);
    return entry != best_.end() ? entry->second : std::numeric_limits<double>::quiet_NaN();
}

void PrintRatio(const std::string& what, double ratio, double goal, const std::string& detail) {
    // NaN goes first: it compares false with any goal and would read as MISSED.
    const char* verdict = std::isnan(ratio) ? "NOT MEASURED" : ratio <= goal ? "met" : "MISSED";
    std::printf("ratio %s = %.2f (goal <= %g) %s%s%s\n", what.c_str(), ratio, goal, verdict,
                detail.empty() ? "" : ": ", detail.c_str());
    std::fflush(stdout);
}

}  // namespace emrclient::bench
