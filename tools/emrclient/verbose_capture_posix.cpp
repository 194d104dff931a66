// SPDX-License-Identifier: Apache-2.0
// CapturedCallLog on POSIX: a mkstemp file, the variable set with setenv.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "exit_status.h"
#include "platform/call_log_setting.h"
#include "platform/log_file_open.h"
#include "verbose_log.h"

namespace emrclient::cli {

namespace {

std::string TemporaryDirectory() {
    const char* directory = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the file would be made in the root directory.
    return directory != nullptr && *directory != '\0' ? directory : "/tmp";
}

}  // namespace

// A file that cannot be opened gives an empty string, and the name is removed in either case.
std::string CapturedCallLog::ReadAndRemove(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char buffer[4096];
        ssize_t count;
        // A read interrupted by a signal is retried and appends nothing; any other error ends the
        // loop and keeps the bytes read so far.
        while ((count = ::read(fd, buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR)) {
            bytes.append(buffer, count > 0 ? static_cast<std::size_t>(count) : 0);
        }
        ::close(fd);
    }
    ::unlink(path.c_str());
    return bytes;
}

// One write with O_APPEND, as the library writes its lines, so they stay whole beside the
// lines of other programs.
void CapturedCallLog::AppendTo(const std::string& log, const std::string& bytes) {
    // With nothing to add, the user's log is not even opened.
    if (bytes.empty()) {
        return;
    }
    if (log == settings::kCallLogToStandardError) {
        [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, bytes.data(), bytes.size());
        return;
    }
    // As the library opens it.
    const int fd = platform::OpenLogFileForAppend(log.c_str());
    // A log that cannot be opened loses these lines without failing the command.
    if (fd >= 0) {
        [[maybe_unused]] ssize_t written = ::write(fd, bytes.data(), bytes.size());
        ::close(fd);
    }
}

CapturedCallLog::CapturedCallLog() {
    // mkstemp needs the six X at the very end and writes the real name over them, hence a writable
    // string.
    std::string pattern = TemporaryDirectory() + "/emrclient-verbose-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        throw CliError(kExitInputOutput, "--verbose: cannot make a file in " +
                                             TemporaryDirectory() + ": " + std::strerror(errno));
    }
    ::close(fd);
    // Only the name is kept; the log is written through the path in the variable, not through this
    // descriptor.
    path_ = pattern;
    // Copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* previous = std::getenv(settings::kCallLogVariable)) {
        previous_ = previous;
    }
    ::setenv(settings::kCallLogVariable, path_.c_str(), 1);
}

// The variable goes back first, so it never names a file already removed here. If ReadAndRemove
// took the file earlier, unlink just fails.
CapturedCallLog::~CapturedCallLog() {
    Restore();
    ::unlink(path_.c_str());
}

void CapturedCallLog::Restore() {
    if (restored_) {
        return;
    }
    // Makes an early call and the destructor's call work together: the second does nothing.
    restored_ = true;
    // A variable that was set but empty is put back as empty, not removed.
    if (previous_) {
        ::setenv(settings::kCallLogVariable, previous_->c_str(), 1);
    } else {
        ::unsetenv(settings::kCallLogVariable);
    }
}

}  // namespace emrclient::cli
