// SPDX-License-Identifier: Apache-2.0
#include "platform/call_log_file.h"

#include <windows.h>

namespace emrclient::platform {

namespace {

// One WriteFile: with FILE_APPEND_DATA alone (no FILE_WRITE_DATA) every write goes to the end
// of the file as one piece, the equivalent of O_APPEND.
bool WriteOnce(HANDLE file, std::string_view line) {
    DWORD written = 0;
    return WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
           written == line.size();
}

// Whether handle is a file on a disk that is neither a reparse point (a symbolic link or a
// junction, opened as itself) nor a directory.
bool IsPlainFile(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information;
    return GetFileType(handle) == FILE_TYPE_DISK &&
           GetFileInformationByHandle(handle, &information) &&
           (information.dwFileAttributes &
            (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0;
}

// The handle of one open log file, closed on every way out; INVALID_HANDLE_VALUE when the path
// is not a plain file. The path comes from the environment: a link planted there is opened
// as itself (FILE_FLAG_OPEN_REPARSE_POINT) and refused, never followed to its target, and a
// pipe or device is refused, so that nothing at the path can steer or hold up the library.
class LogFile {
  public:
    explicit LogFile(const WideString& path)
        : handle_(CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), FILE_APPEND_DATA,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                              nullptr)) {
        if (handle_ != INVALID_HANDLE_VALUE && !IsPlainFile(handle_)) {
            CloseHandle(handle_);
            handle_ = INVALID_HANDLE_VALUE;
        }
    }
    ~LogFile() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
    }
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    HANDLE handle() const { return handle_; }

  private:
    HANDLE handle_;
};

}  // namespace

bool AppendLogLine(const WideString& path, std::string_view line) noexcept {
    // A host reads GetLastError after a call as the export left it.
    const DWORD savedError = GetLastError();
    bool written = false;
    if (path == u"-") {
        HANDLE standardError = GetStdHandle(STD_ERROR_HANDLE);
        written = standardError != nullptr && standardError != INVALID_HANDLE_VALUE &&
                  WriteOnce(standardError, line);
    } else {
        LogFile file(path);
        written = file.handle() != INVALID_HANDLE_VALUE && WriteOnce(file.handle(), line);
    }
    SetLastError(savedError);
    return written;
}

std::uint64_t CurrentProcessId() noexcept {
    return GetCurrentProcessId();
}

std::uint64_t CurrentThreadId() noexcept {
    return GetCurrentThreadId();
}

}  // namespace emrclient::platform
