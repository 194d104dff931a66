// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>

namespace emrclient::cli {

// The --help text: every command, option, setting and exit status (the manual page,
// emrclient.1, holds each of them too).
const char* UsageText();

// One command's usage with an example, for "emrclient COMMAND --help" and "emrclient help
// COMMAND"; empty for a name that is no command.
std::string CommandUsageText(const std::string& command);

}  // namespace emrclient::cli
