// SPDX-License-Identifier: Apache-2.0
#include <windows.h>

#include "ca_file_probe.h"
#include "platform/tls_setting.h"
#include "windows_text.h"

namespace emrclient::cli {

namespace {

// Owns the handle until ReadCaFile returns. CreateFileW reports failure as INVALID_HANDLE_VALUE,
// not null, so that is the value the destructor leaves alone.
class FileHandle {
  public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_;
};

// Widens char by char without a code page, which is right only for ASCII names.
std::wstring WideName(const char* name) {
    return std::wstring(name, name + std::char_traits<char>::length(name));
}

}  // namespace

// The DLL reads its environment in UTF-16, so a path in no code page reaches it whole.
std::optional<WideString> CaFileVariable() {
    const std::wstring name = WideName(settings::kTlsCaFileVariable);
    const DWORD units = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
    // Called without a buffer, the function gives the size with the terminating null: 0 means
    // unset and 1 means an empty value.
    if (units <= 1) {
        return std::nullopt;
    }
    std::wstring value(units, L'\0');
    // With a buffer that fits, the count leaves out the null, so the resize drops it: a value of 9
    // units gives 10 above and 9 here. A variable removed between the two calls gives 0 and ends
    // as unset.
    value.resize(GetEnvironmentVariableW(name.c_str(), value.data(), units));
    if (value.empty()) {
        return std::nullopt;
    }
    return WideString(value.begin(), value.end());
}

std::string CaFileText(const WideString& path) {
    return windows::FromWide(std::wstring(path.begin(), path.end()), CP_UTF8, false)
        .value_or(std::string());
}

// Opened as the library opens it (platform/windows/tls_ca_file.cpp).
std::optional<std::string> ReadCaFile(const WideString& path, std::string& bytes) {
    const std::wstring name(path.begin(), path.end());
    const FileHandle file(CreateFileW(name.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        return windows::SystemErrorText(GetLastError());
    }
    char buffer[4096];
    DWORD read = 0;
    // End of file is a successful read of 0 bytes. Only a failed read leaves the loop, and bytes
    // then keeps what was read before it.
    while (ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) {
        if (read == 0) {
            return std::nullopt;
        }
        bytes.append(buffer, read);
    }
    return windows::SystemErrorText(GetLastError());
}

}  // namespace emrclient::cli
