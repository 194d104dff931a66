// SPDX-License-Identifier: Apache-2.0
// Runs record_peak_memory (beside the running program) for one InitParser2 call and reads
// what it measured.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace emrclient::bench {

struct PeakGrowth {
    std::size_t resultBytes = 0;
    long long growthBytes = 0;
};

// Nothing when the program could not run or the call did not succeed; why goes to stderr.
// With a warm-up server, the same call is made against it first and the peak counts from
// after it.
std::optional<PeakGrowth> MeasurePeakGrowth(const std::string& serverText,
                                            const std::string& recordType, std::size_t bufferBytes,
                                            const std::string& warmUpServerText = std::string());

}  // namespace emrclient::bench
