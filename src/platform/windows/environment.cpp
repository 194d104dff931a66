// SPDX-License-Identifier: Apache-2.0
#include "platform/environment.h"

#include <windows.h>

#include <vector>

namespace emrclient::platform {

// The variable is read in UTF-16 directly; no code page takes part. A value that does not fit the
// buffer with its terminator makes the call report the size it would need, which is not a value
// read.
std::optional<WideString> ReadEnvironmentVariable(const char* name, std::size_t maxUnits,
                                                  const CodePage&) {
    WideString wideName(name, name + std::char_traits<char>::length(name));
    const auto* wide = reinterpret_cast<const wchar_t*>(wideName.c_str());
    // Asked with no buffer first, the call gives the units the value needs with its
    // terminator, or 0 when the variable is missing: a setting that is not set (the call log,
    // read on every export call) costs no buffer.
    const DWORD needed = GetEnvironmentVariableW(wide, nullptr, 0);
    if (needed == 0 || needed > maxUnits) {
        return std::nullopt;
    }
    std::vector<wchar_t> buffer(needed, L'\0');
    DWORD units = GetEnvironmentVariableW(wide, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A value that grew between the two calls is not read either.
    if (units == 0 || units >= buffer.size()) {
        return std::nullopt;
    }
    return WideString(reinterpret_cast<const char16_t*>(buffer.data()), units);
}

}  // namespace emrclient::platform
