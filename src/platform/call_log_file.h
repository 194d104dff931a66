// SPDX-License-Identifier: Apache-2.0
// Where the call log's lines go: appended to a file, each line in one write, so that lines
// from several threads and processes never interleave; and the process and thread a line
// names.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/wide_string.h"

namespace emrclient::platform {

// Appends line (its line end included) to the file at path, creating it readable and writable
// by its owner alone, or writes it to standard error when path is
// settings::kCallLogToStandardError. One write system call: a line is whole in the file or
// absent. The file is opened and closed again for each line, so a log that is moved away or
// deleted is made afresh. Only a regular file is written: a symbolic link (or on Windows any
// reparse point) at the path is not followed, and a FIFO, device or directory is refused
// without waiting. False when the file cannot be opened, is refused, or the write fails or is
// short; nothing else happens then.
//
// Linux: path holds the variable's bytes, one unit each (as CallLogSetting reads them);
// open(2) with O_APPEND, O_NONBLOCK and O_NOFOLLOW. Windows: path is UTF-16; CreateFileW with
// FILE_APPEND_DATA and FILE_FLAG_OPEN_REPARSE_POINT.
bool AppendLogLine(const WideString& path, std::string_view line) noexcept;

// The calling process's and thread's system ids, as the system's own tools show them.
std::uint64_t CurrentProcessId() noexcept;
std::uint64_t CurrentThreadId() noexcept;

}  // namespace emrclient::platform
