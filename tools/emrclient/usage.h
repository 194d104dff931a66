// SPDX-License-Identifier: Apache-2.0
#pragma once

namespace emrclient::cli {

// The --help text, exit status table included.
const char* UsageText();

}  // namespace emrclient::cli
