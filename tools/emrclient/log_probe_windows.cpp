// SPDX-License-Identifier: Apache-2.0
#include <windows.h>

#include "log_probe.h"
#include "platform/log_file_open.h"
#include "windows_text.h"

namespace emrclient::cli {

// The path is in the ANSI code page, as the DLL reads the variable.
std::optional<std::string> LogFileProblem(const std::string& path) {
    const bool existed = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    HANDLE file = platform::OpenLogFileForAppend(path.c_str());
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_BAD_FILE_TYPE) {
            return std::string("not a plain file");
        }
        return windows::SystemErrorText(error);
    }
    LARGE_INTEGER size{};
    const bool empty = GetFileSizeEx(file, &size) && size.QuadPart == 0;
    CloseHandle(file);
    // Only a file this check made, still empty, is taken back.
    if (!existed && empty) {
        DeleteFileA(path.c_str());
    }
    return std::nullopt;
}

}  // namespace emrclient::cli
