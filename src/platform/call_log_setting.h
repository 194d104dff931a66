// SPDX-License-Identifier: Apache-2.0
// The setting that turns the call log on, and how its value is taken.
//
// This header is shared on purpose with the command-line host, whose `check` shows the log
// file in force and whose `--verbose` reads the log the library writes: both must name the
// setting as the library does. So it stays header-only and depends on the standard library
// alone.
//
//   SOAPCLIENT_LOG=/var/log/emrclient/calls.log   one JSON line per export call, appended
//   SOAPCLIENT_LOG=-                              the lines go to standard error
//   unset or empty                                no log, and nothing spent on one
#pragma once

namespace emrclient::settings {

// Environment, opt-in: the call log's file (a path in the system's code page on Windows, the
// bytes as they stand on Linux), or kCallLogToStandardError. Unset or empty: no log.
inline constexpr const char* kCallLogVariable = "SOAPCLIENT_LOG";
inline constexpr const char* kCallLogToStandardError = "-";

}  // namespace emrclient::settings
