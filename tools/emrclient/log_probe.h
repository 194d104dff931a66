// SPDX-License-Identifier: Apache-2.0
// Whether the call log that SOAPCLIENT_LOG names can be appended to, tried the way the library
// opens it (platform/log_file_open.h) and closed again without a byte written. The library
// drops a log it cannot open without a word, so `check` is where the support desk learns it.
#pragma once

#include <optional>
#include <string>

namespace emrclient::cli {

// Nothing when the file can be appended to, else why not ("No such file or directory", "a
// symbolic link, which the library does not follow", "not a regular file"). A file that did
// not exist is created, as the library's first call would create it, and removed again.
std::optional<std::string> LogFileProblem(const std::string& path);

}  // namespace emrclient::cli
