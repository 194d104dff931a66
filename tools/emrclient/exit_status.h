// SPDX-License-Identifier: Apache-2.0
// The command's exit statuses and the error that carries one to main.
#pragma once

#include <stdexcept>
#include <string>

namespace emrclient::cli {

enum ExitStatus : int {
    kExitOk = 0,
    // The export returned 0: a failed request, or a text that gives no document.
    kExitFailure = 1,
    kExitUsage = 2,
    // A file or stream could not be read or written, or memory could not be had.
    kExitInputOutput = 3,
    kExitLibraryNotLoadable = 4,
    kExitMissingExport = 5,
    // The library wrote where the bounds it guarantees forbid.
    kExitLibraryFault = 6,
    // A fetch result did not fit the buffer that --buffer-size gave.
    kExitOverflow = 7,
    kExitConversion = 8,
    kExitUnexpectedCode = 9,
    // check: neither the endpoint nor a standby server serves every record service.
    kExitCheckFailed = 10,
    // GetXidData's own codes are passed on as the exit status.
    kExitEmptyText = 101,
    kExitEmptyXid = 102,
    kExitNotFound = 103,
    kExitSelfClosing = 104,
    kExitNoContent = 105,
};

class CliError : public std::runtime_error {
  public:
    CliError(ExitStatus status, const std::string& message)
        : std::runtime_error(message), status_(status) {}
    ExitStatus status() const { return status_; }

  private:
    ExitStatus status_;
};

inline CliError UsageError(const std::string& message) {
    return CliError(kExitUsage, message);
}

}  // namespace emrclient::cli
