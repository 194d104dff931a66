// SPDX-License-Identifier: Apache-2.0
// Programs the benchmarks run beside themselves, each in a fresh process: what a call costs
// or keeps in memory there is that call's own.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace emrclient::bench {

// The path of the program name in the running program's folder.
std::string ProgramBesideSelf(const char* name);

// Runs arguments[0] with the arguments and gives its standard output; nothing when it could
// not run or did not exit with 0 (why goes to stderr, which the child shares).
std::optional<std::string> RunChild(std::vector<std::string> arguments);

}  // namespace emrclient::bench
