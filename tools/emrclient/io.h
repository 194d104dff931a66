// SPDX-License-Identifier: Apache-2.0
// Reading the input document and writing results, with errors that name the file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace emrclient::cli {

// The whole of `path`, or of standard input for "-". Throws a CliError (input/output).
std::string ReadInput(const std::string& path);

// Writes `bytes` unchanged to `path`, or to standard output when there is none.
void WriteOutput(const std::optional<std::string>& path, std::string_view bytes);

// One diagnostic line on standard error: "emrclient: " + message.
void Report(std::string_view message);

}  // namespace emrclient::cli
