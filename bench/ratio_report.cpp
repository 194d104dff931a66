// SPDX-License-Identifier: Apache-2.0
#include "ratio_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace emrclient::bench {

// Gathers per-iteration times while benchmarks run and turns them into ratio lines afterwards.
// RunBenchmarks hands a BestTimeReporter to the library, ReportRuns fills the wall-clock and CPU
// maps under the same key, and the summary callback queries them once the run is over. A name with
// no usable run yields NaN, which passes through the division into the ratio and is printed as NOT
// MEASURED where there is a goal.
void BestTimeReporter::ReportRuns(const std::vector<Run>& runs) {
    std::vector<Run> shown;
    for (const Run& run : runs) {
        // The table shows the aggregates of repeated benchmarks, not every repetition.
        if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1) {
            shown.push_back(run);
        }
        // Aggregates would otherwise count as samples beside the repetitions they summarise, and
        // zero iterations would break the divisions below.
        if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) {
            continue;
        }
        const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty()) {
            name += "/" + run.run_name.args;
        }
        times_[name].push_back(seconds);
        cpuTimes_[name].push_back(run.cpu_accumulated_time / static_cast<double>(run.iterations));
    }
    if (!shown.empty()) {
        ConsoleReporter::ReportRuns(shown);
    }
}

namespace {

double BestOf(const std::map<std::string, std::vector<double>>& times, const std::string& name) {
    auto entry = times.find(name);
    // The vector has at least one element, because ReportRuns creates an entry only to push a time
    // into it.
    return entry != times.end() ? *std::min_element(entry->second.begin(), entry->second.end())
                                : std::numeric_limits<double>::quiet_NaN();
}

double MedianOf(const std::map<std::string, std::vector<double>>& all, const std::string& name) {
    auto entry = all.find(name);
    if (entry == all.end()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // Sorts a copy, so the reporter's map keeps its order of arrival.
    std::vector<double> times = entry->second;
    std::sort(times.begin(), times.end());
    const std::size_t middle = times.size() / 2;
    // Five repetitions give index 2, the third smallest; four give the mean of indexes 1 and 2.
    return times.size() % 2 == 1 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
}

}  // namespace

double BestTimeReporter::Best(const std::string& name) const {
    return BestOf(times_, name);
}

double BestTimeReporter::Median(const std::string& name) const {
    return MedianOf(times_, name);
}

double BestTimeReporter::BestCpu(const std::string& name) const {
    return BestOf(cpuTimes_, name);
}

double BestTimeReporter::MedianCpu(const std::string& name) const {
    return MedianOf(cpuTimes_, name);
}

void PrintRatio(const std::string& what, double ratio, double goal, const std::string& detail) {
    const std::string tail = detail.empty() ? "" : " - " + detail;
    if (goal <= 0) {
        std::printf("ratio: %s: %.2f (context, no goal)%s\n", what.c_str(), ratio, tail.c_str());
    } else {
        // NaN is tested first: it compares false with everything and would otherwise read as
        // MISSED.
        const char* verdict = std::isnan(ratio) ? "NOT MEASURED" : ratio <= goal ? "met" : "MISSED";
        std::printf("ratio: %s: %.2f (goal: at most %g) %s%s\n", what.c_str(), ratio, goal, verdict,
                    tail.c_str());
    }
    std::fflush(stdout);
}

// Has no context-only form: a goal of zero or less is still judged. A ratio equal to the goal
// counts as met.
void PrintRatioAtLeast(const std::string& what, double ratio, double goal,
                       const std::string& detail) {
    const std::string tail = detail.empty() ? "" : " - " + detail;
    const char* verdict = std::isnan(ratio) ? "NOT MEASURED" : ratio >= goal ? "met" : "MISSED";
    std::printf("ratio: %s: %.2f (goal: at least %g) %s%s\n", what.c_str(), ratio, goal, verdict,
                tail.c_str());
    std::fflush(stdout);
}

int RunBenchmarks(int argc, char** argv,
                  const std::function<void(const BestTimeReporter&)>& summary) {
    // Defaults first, so the same flags given on the command line override them.
    std::vector<char*> arguments{argv[0]};
    // Writable arrays, because the argument list holds char* and a string literal does not convert
    // to that.
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char minTime[] = "--benchmark_min_time=0.05";
    arguments.insert(arguments.end(), {repetitions, interleave, minTime});
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    // Initialize has removed the flags it knows and lowered count, so anything left after the
    // program name is unknown and ends the run before a benchmark starts.
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
        return 2;
    }
    BestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Called even when a filter left benchmarks out, so the callback must cope with NaN.
    summary(reporter);
    return 0;
}

}  // namespace emrclient::bench
