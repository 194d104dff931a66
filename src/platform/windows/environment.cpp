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
    std::vector<wchar_t> buffer(maxUnits, L'\0');
    DWORD units = GetEnvironmentVariableW(reinterpret_cast<const wchar_t*>(wideName.c_str()),
                                          buffer.data(), static_cast<DWORD>(buffer.size()));
    if (units == 0 || units >= maxUnits) {
        return std::nullopt;
    }
    return WideString(reinterpret_cast<const char16_t*>(buffer.data()), units);
}

}  // namespace emrclient::platform
