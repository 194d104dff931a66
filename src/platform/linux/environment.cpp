// SPDX-License-Identifier: Apache-2.0
#include "platform/environment.h"

#include <cstdlib>
#include <cstring>

namespace emrclient::platform {

std::optional<WideString> ReadEnvironmentVariable(const char* name, std::size_t maxUnits,
                                                  const CodePage& bytesCodePage) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    WideString decoded = DecodeAll(bytesCodePage, value, std::strlen(value));
    // A value that does not fit the caller's buffer with its terminator is not read at all.
    if (decoded.empty() || decoded.size() >= maxUnits) {
        return std::nullopt;
    }
    return decoded;
}

}  // namespace emrclient::platform
