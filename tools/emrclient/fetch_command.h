// SPDX-License-Identifier: Apache-2.0
// emrclient record | xml | template: the fetch exports InitParser2, InitParser, InitParser3.
#pragma once

#include <string>
#include <vector>

#include "options.h"

namespace emrclient::cli {

// The receive time-out, in seconds, that record, xml and template set for the library when
// SOAPCLIENT_RECEIVE_TIMEOUT is not set.
inline constexpr int kCommandReceiveTimeoutSeconds = 60;

bool IsFetchCommand(const std::string& name);

int RunFetchCommand(const std::string& name, CommonOptions common,
                    const std::vector<std::string>& args);

}  // namespace emrclient::cli
