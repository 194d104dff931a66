// SPDX-License-Identifier: Apache-2.0
// emrclient check --server HOST[:PORT] [--json]: the settings in force as the library reads
// them, then for the endpoint and each standby server in the library's order: name
// resolution, a TCP connect and an HTTP GET of each record service's description.
#pragma once

#include <string>
#include <vector>

#include "options.h"

namespace emrclient::cli {

// kExitOk when the endpoint or a standby server serves every record service, else
// kExitCheckFailed.
int RunCheckCommand(CommonOptions common, const std::vector<std::string>& args);

}  // namespace emrclient::cli
