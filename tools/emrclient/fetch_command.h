// SPDX-License-Identifier: Apache-2.0
// emrclient record | xml | template: the fetch exports InitParser2, InitParser, InitParser3.
#pragma once

#include <string>
#include <vector>

#include "options.h"

namespace emrclient::cli {

bool IsFetchCommand(const std::string& name);

int RunFetchCommand(const std::string& name, CommonOptions common,
                    const std::vector<std::string>& args);

}  // namespace emrclient::cli
