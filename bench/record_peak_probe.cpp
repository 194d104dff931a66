// SPDX-License-Identifier: Apache-2.0
#include "record_peak_probe.h"

#include <cstdio>
#include <string>
#include <vector>

#include "child_process.h"
#include "record_service.h"

namespace emrclient::bench {

// Runs the measurement in a child process and turns its one output line into a PeakGrowth. No
// output, a line that does not parse and a failed call all end as an empty optional.
std::optional<PeakGrowth> MeasurePeakGrowth(const std::string& serverText,
                                            const std::string& recordType, std::size_t bufferBytes,
                                            const std::string& warmUpServerText) {
    std::vector<std::string> arguments{ProgramBesideSelf("record_peak_memory"),
                                       serverText,
                                       kPatientId,
                                       kResidenceNo,
                                       recordType,
                                       std::to_string(bufferBytes)};
    // The child tells its two modes apart by argument count, so an empty warm-up address is left
    // out rather than passed.
    if (!warmUpServerText.empty()) {
        arguments.push_back(warmUpServerText);
    }
    std::optional<std::string> output = RunChild(std::move(arguments));
    PeakGrowth growth;
    int rc = 0;
    // rc is tested last because it holds the child's value only once sscanf has matched.
    if (!output ||
        std::sscanf(output->c_str(), "rc=%d result_bytes=%zu growth_bytes=%lld", &rc,
                    &growth.resultBytes, &growth.growthBytes) != 3 ||
        rc != 1) {
        return std::nullopt;
    }
    return growth;
}

}  // namespace emrclient::bench
