// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstddef>
#include <string>

namespace emrclient::cli {

// The fetch exports set no bound on their result; a record of tens of MiB is rare.
inline constexpr const char* kDefaultBufferSize = "64M";

// "1000", "64K", "64M", "1G" (powers of 1024). Throws a usage error for anything else or 0.
std::size_t ParseBufferSize(const std::string& text);

}  // namespace emrclient::cli
