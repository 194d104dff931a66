// The figures of a record benchmark run: the best time per call of each benchmark over its
// repetitions (best times resist the noise of a shared machine), and the ratio lines printed
// from them after the run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace emrclient::bench {

class BestTimes : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override;
    // Seconds per iteration of the benchmark of that name; NaN when it did not run.
    double Best(const std::string& name) const;

  private:
    std::map<std::string, double> best_;
};

// "ratio WHAT = R (goal <= G) met|MISSED|NOT MEASURED", then detail when there is one.
void PrintRatio(const std::string& what, double ratio, double goal,
                const std::string& detail = std::string());

}  // namespace emrclient::bench
