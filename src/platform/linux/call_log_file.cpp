// SPDX-License-Identifier: Apache-2.0
#include "platform/call_log_file.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/call_log_setting.h"
#include "platform/log_file_open.h"

namespace emrclient::platform {

namespace {

// The descriptor of one open log file (OpenLogFileForAppend), closed on every way out.
class LogFile {
  public:
    explicit LogFile(const char* path) : fd_(OpenLogFileForAppend(path)) {}
    ~LogFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    int fd() const { return fd_; }

  private:
    int fd_;
};

// One write(2): with O_APPEND the kernel places the whole line at the end of the file at
// once. A short write is not continued, since a second write could land behind another
// process's line; a signal before any byte went out leaves nothing to interleave, so the
// write is made again.
bool WriteOnce(int fd, std::string_view line) {
    for (;;) {
        const ssize_t written = ::write(fd, line.data(), line.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        return written >= 0 && static_cast<std::size_t>(written) == line.size();
    }
}

}  // namespace

bool AppendLogLine(const WideString& path, std::string_view line) noexcept {
    const int savedErrno = errno;
    bool written = false;
    try {
        if (path == u"-") {
            written = WriteOnce(STDERR_FILENO, line);
        } else {
            // Each unit holds one byte of the variable (CallLogSetting reads it as Latin-1).
            LogFile file(UnitBytes(path).c_str());
            written = file.fd() >= 0 && WriteOnce(file.fd(), line);
        }
    } catch (...) {
        written = false;
    }
    // The host sees errno as the export left it before the log was written.
    errno = savedErrno;
    return written;
}

std::uint64_t CurrentProcessId() noexcept {
    return static_cast<std::uint64_t>(::getpid());
}

std::uint64_t CurrentThreadId() noexcept {
    return static_cast<std::uint64_t>(::syscall(SYS_gettid));
}

}  // namespace emrclient::platform
