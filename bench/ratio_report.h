// SPDX-License-Identifier: Apache-2.0
// Side-by-side figures: the best time per iteration of every benchmark of a run, and the
// ratio lines printed from them after the run.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace emrclient::bench {

// Keeps, for each benchmark name with its arguments ("GetXidData/16777216"), the time per
// iteration of each repetition; the best and the median both resist the noise of a shared
// machine. The table it prints shows the aggregates of repeated benchmarks.
class BestTimeReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override;
    // Seconds per iteration; NaN when the benchmark did not run.
    double Best(const std::string& name) const;
    // The median over the repetitions; NaN when the benchmark did not run.
    double Median(const std::string& name) const;
    // The same of the CPU time, which leaves out the time a shared machine makes the benchmark
    // wait for a processor.
    double BestCpu(const std::string& name) const;
    double MedianCpu(const std::string& name) const;

  private:
    std::map<std::string, std::vector<double>> times_;
    std::map<std::string, std::vector<double>> cpuTimes_;
};

// Prints "what: ratio (goal: at most goal)" and whether the goal is met, then the detail if
// there is one; goal <= 0 prints the ratio for context only.
void PrintRatio(const std::string& what, double ratio, double goal,
                const std::string& detail = std::string());

// The same for a goal the ratio must reach: "what: ratio (goal: at least goal)".
void PrintRatioAtLeast(const std::string& what, double ratio, double goal,
                       const std::string& detail = std::string());

// Runs the registered benchmarks with the defaults of the suite (repetitions interleaved at
// random, short minimum time; flags on the command line win), then calls summary.
int RunBenchmarks(int argc, char** argv,
                  const std::function<void(const BestTimeReporter&)>& summary);

}  // namespace emrclient::bench
