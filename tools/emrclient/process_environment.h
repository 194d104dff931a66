// SPDX-License-Identifier: Apache-2.0
// A variable of the process's environment as the library reads it, and setting one for the
// library before it is loaded and called: POSIX setenv; on Windows the process environment
// block (SetEnvironmentVariable), which the DLL reads, not the C runtime's copy.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace emrclient::cli {

// Unset and empty alike mean "not set", as the library reads every variable.
inline std::optional<std::string> ProcessVariable(const char* name) {
#ifdef _WIN32
    char small[256];
    DWORD length = GetEnvironmentVariableA(name, small, sizeof small);
    if (length == 0) {
        return std::nullopt;
    }
    if (length < sizeof small) {
        return std::string(small, length);
    }
    std::string value(length, '\0');
    length = GetEnvironmentVariableA(name, value.data(), length);
    value.resize(length);
    return value.empty() ? std::nullopt : std::optional<std::string>(value);
#else
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
#endif
}

inline void SetProcessVariable(const char* name, const std::string& value) {
#ifdef _WIN32
    SetEnvironmentVariableA(name, value.c_str());
#else
    ::setenv(name, value.c_str(), 1);
#endif
}

}  // namespace emrclient::cli
