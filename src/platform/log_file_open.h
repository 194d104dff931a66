// SPDX-License-Identifier: Apache-2.0
// How a call log file is opened for appending on a POSIX system, by the library and by the
// command-line host alike (it appends the lines it captured to the user's own log): the path
// comes from the environment, and whoever can plant a file there must not be able to stop or
// steer either of them.
//
// Shared, header-only on the system's calls alone, with the command-line host.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace emrclient::platform {

// A descriptor for appending to the regular file at path, created readable and writable by its
// owner alone whatever the umask (the log tells who fetched what and when from a medical-record
// system); -1 when it cannot be opened or is no regular file. O_NONBLOCK makes a FIFO without a
// reader fail at once instead of holding the caller in open(2), O_NOFOLLOW refuses a symbolic
// link (planted or dangling) instead of appending to or creating its target, and anything else
// that is no regular file (a FIFO with a reader, a device, a socket) is refused after the open.
inline int OpenLogFileForAppend(const char* path) {
    const int fd = ::open(
        path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0600);
    struct stat status;
    if (fd >= 0 && (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace emrclient::platform
