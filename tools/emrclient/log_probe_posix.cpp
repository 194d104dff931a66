// SPDX-License-Identifier: Apache-2.0
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "log_probe.h"
#include "platform/log_file_open.h"

namespace emrclient::cli {

std::optional<std::string> LogFileProblem(const std::string& path) {
    struct stat before;
    // lstat looks at the link itself, so even a dangling symbolic link counts as existing: it is
    // never unlinked below, and its refusal can be explained as a link.
    const bool existed = ::lstat(path.c_str(), &before) == 0;
    // Cleared so that a refusal which sets no errno ends in "cannot be opened" below, not in the
    // text of an older error.
    errno = 0;
    const int fd = platform::OpenLogFileForAppend(path.c_str());
    const int error = errno;
    if (fd >= 0) {
        struct stat status;
        // Only a file this check made, still empty, is taken back.
        if (!existed && ::fstat(fd, &status) == 0 && status.st_size == 0) {
            ::unlink(path.c_str());
        }
        ::close(fd);
        return std::nullopt;
    }
    if (existed && S_ISLNK(before.st_mode)) {
        return std::string("a symbolic link, which the library does not follow");
    }
    if (existed && !S_ISREG(before.st_mode)) {
        return std::string("not a regular file");
    }
    return std::string(error != 0 ? std::strerror(error) : "cannot be opened");
}

}  // namespace emrclient::cli
