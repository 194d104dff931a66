// The process environment, as the library reads it.
#pragma once

#include <cstddef>
#include <optional>

#include "text/wide_string.h"

namespace emrclient::platform {

// The value of an environment variable in UTF-16, decoded from the system ANSI code page.
// Nothing when the variable is missing or empty, and nothing when the value takes maxUnits
// UTF-16 units or more: the value must fit a buffer of maxUnits units with its terminator.
std::optional<WideString> ReadEnvironmentVariable(const char* name, std::size_t maxUnits);

}  // namespace emrclient::platform
