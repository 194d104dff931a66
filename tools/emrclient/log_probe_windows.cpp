// SPDX-License-Identifier: Apache-2.0
#include <windows.h>

#include "log_probe.h"
#include "windows_text.h"

namespace emrclient::cli {

// The path is in the ANSI code page, as the DLL reads the variable.
std::optional<std::string> LogFileProblem(const std::string& path) {
    const bool existed = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    HANDLE file = CreateFileA(
        path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return windows::SystemErrorText(GetLastError());
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool plain = GetFileType(file) == FILE_TYPE_DISK &&
                       GetFileInformationByHandle(file, &information) &&
                       (information.dwFileAttributes &
                        (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    const bool empty = information.nFileSizeHigh == 0 && information.nFileSizeLow == 0;
    CloseHandle(file);
    if (!plain) {
        return std::string("not a plain file");
    }
    // Only a file this check made, still empty, is taken back.
    if (!existed && empty) {
        DeleteFileA(path.c_str());
    }
    return std::nullopt;
}

}  // namespace emrclient::cli
