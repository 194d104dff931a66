// SPDX-License-Identifier: Apache-2.0
// The process environment, as the library reads it. Every environment variable of the library
// is read through ReadEnvironmentVariable; platform/environment_settings.h reads each setting.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/code_page.h"
#include "platform/wide_string.h"

namespace emrclient::platform {

// The value of an environment variable in UTF-16. Nothing when the variable is missing or
// empty, and nothing when the value takes maxUnits UTF-16 units or more: the value must fit a
// buffer of maxUnits units with its terminator. Linux keeps the environment as bytes and
// decodes them from bytesCodePage; Windows keeps it in UTF-16 and reads it as it stands.
std::optional<WideString> ReadEnvironmentVariable(const char* name, std::size_t maxUnits,
                                                  const CodePage& bytesCodePage);

}  // namespace emrclient::platform
