// SPDX-License-Identifier: Apache-2.0
// CapturedCallLog on Windows. The DLL reads its settings from the process environment block
// (GetEnvironmentVariableW), which SetEnvironmentVariable changes; the C runtime's putenv copy
// is not what it sees.
#include <windows.h>

#include <vector>

#include "exit_status.h"
#include "platform/call_log_setting.h"
#include "platform/log_file_open.h"
#include "verbose_log.h"
#include "windows_text.h"

namespace emrclient::cli {

namespace {

// A file handle closed on every way out.
class File {
  public:
    explicit File(HANDLE handle) : handle_(handle) {}
    ~File() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

  private:
    HANDLE handle_;
};

std::optional<std::string> EnvironmentVariable(const char* name) {
    const DWORD needed = GetEnvironmentVariableA(name, nullptr, 0);
    if (needed == 0) {
        return std::nullopt;
    }
    std::vector<char> value(needed);
    const DWORD length = GetEnvironmentVariableA(name, value.data(), needed);
    if (length == 0 || length >= needed) {
        return std::nullopt;
    }
    return std::string(value.data(), length);
}

bool WriteOnce(HANDLE file, const std::string& bytes) {
    DWORD written = 0;
    return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

}  // namespace

std::string CapturedCallLog::ReadAndRemove(const std::string& path) {
    std::string bytes;
    {
        File file(CreateFileA(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        char buffer[4096];
        DWORD count = 0;
        while (file.valid() && ReadFile(file.get(), buffer, sizeof buffer, &count, nullptr) &&
               count > 0) {
            bytes.append(buffer, count);
        }
    }
    DeleteFileA(path.c_str());
    return bytes;
}

// One write to a handle that appends, as the DLL writes its lines, so they stay whole beside
// the lines of other programs; the log opened as the DLL opens it.
void CapturedCallLog::AppendTo(const std::string& log, const std::string& bytes) {
    if (bytes.empty()) {
        return;
    }
    if (log == settings::kCallLogToStandardError) {
        WriteOnce(GetStdHandle(STD_ERROR_HANDLE), bytes);
        return;
    }
    File file(platform::OpenLogFileForAppend(log.c_str()));
    if (file.valid()) {
        WriteOnce(file.get(), bytes);
    }
}

// GetTempFileName makes the file (a fresh name, nobody else's) in the user's temporary
// directory, as mkstemp does on POSIX.
CapturedCallLog::CapturedCallLog() {
    char directory[MAX_PATH + 1];
    char name[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof directory, directory);
    if (length == 0 || length > MAX_PATH || GetTempFileNameA(directory, "emr", 0, name) == 0) {
        throw CliError(kExitInputOutput, "--verbose: cannot make a temporary file: " +
                                             windows::SystemErrorText(GetLastError()));
    }
    path_ = name;
    previous_ = EnvironmentVariable(settings::kCallLogVariable);
    SetEnvironmentVariableA(settings::kCallLogVariable, path_.c_str());
}

CapturedCallLog::~CapturedCallLog() {
    Restore();
    DeleteFileA(path_.c_str());
}

void CapturedCallLog::Restore() {
    if (restored_) {
        return;
    }
    restored_ = true;
    SetEnvironmentVariableA(settings::kCallLogVariable, previous_ ? previous_->c_str() : nullptr);
}

}  // namespace emrclient::cli
