// SPDX-License-Identifier: Apache-2.0
#include "platform/call_log_file.h"

#include <windows.h>

#include "platform/log_file_open.h"

namespace emrclient::platform {

namespace {

// One WriteFile; the handle appends (platform/log_file_open.h), so the line lands whole at the
// end of the file.
bool WriteOnce(HANDLE file, std::string_view line) {
    DWORD written = 0;
    return WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
           written == line.size();
}

// The handle of one open log file, closed on every way out; INVALID_HANDLE_VALUE when the path
// cannot be opened as the library opens a log.
class LogFile {
  public:
    explicit LogFile(const WideString& path)
        : handle_(OpenLogFileForAppend(reinterpret_cast<const wchar_t*>(path.c_str()))) {}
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
