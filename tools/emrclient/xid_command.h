// SPDX-License-Identifier: Apache-2.0
// emrclient xid [--dom] XID [FILE]: GetXidData or GetXidData2 on a document.
#pragma once

#include <string>
#include <vector>

#include "options.h"

namespace emrclient::cli {

int RunXidCommand(CommonOptions common, const std::vector<std::string>& args);

}  // namespace emrclient::cli
