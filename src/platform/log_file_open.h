// SPDX-License-Identifier: Apache-2.0
// How a call log file is opened for appending, by the library and by the command-line host
// alike (it appends the lines it captured to the user's own log, and `check` tries the path):
// the path comes from the environment, and whoever can plant a file there must not be able to
// stop or steer either of them.
//
// Shared, header-only on the system's calls alone, with the command-line host.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace emrclient::platform {

#ifdef _WIN32

// Whether handle is a file on a disk that is neither a reparse point (a symbolic link or a
// junction, opened as itself) nor a directory.
inline bool IsPlainLogFile(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION information;
    return GetFileType(handle) == FILE_TYPE_DISK &&
           GetFileInformationByHandle(handle, &information) &&
           (information.dwFileAttributes &
            (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0;
}

// The handle an open gave, or INVALID_HANDLE_VALUE (GetLastError: ERROR_BAD_FILE_TYPE) when it
// is no plain file.
inline HANDLE RefusedUnlessPlain(HANDLE handle) {
    if (handle != INVALID_HANDLE_VALUE && !IsPlainLogFile(handle)) {
        CloseHandle(handle);
        SetLastError(ERROR_BAD_FILE_TYPE);
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

// A handle for appending to the plain file at path, created when there is none; the caller
// closes it. INVALID_HANDLE_VALUE when it cannot be opened or is no plain file. With
// FILE_APPEND_DATA alone (no FILE_WRITE_DATA) every write goes to the end of the file as one
// piece, the equivalent of O_APPEND. A link planted at the path is opened as itself
// (FILE_FLAG_OPEN_REPARSE_POINT) and refused, never followed to its target, and a pipe or a
// device is refused, so that nothing at the path can steer or hold up the caller. The library
// names the path in UTF-16, the command-line host in the ANSI code page, as each reads it.
inline HANDLE OpenLogFileForAppend(const wchar_t* path) {
    return RefusedUnlessPlain(CreateFileW(
        path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}
inline HANDLE OpenLogFileForAppend(const char* path) {
    return RefusedUnlessPlain(CreateFileA(
        path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

#else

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

#endif

}  // namespace emrclient::platform
