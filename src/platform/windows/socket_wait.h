// SPDX-License-Identifier: Apache-2.0
// The one wait of the exchange's and the TLS stream's socket calls on a socket that would block.
#pragma once

#include <winsock2.h>

#include <chrono>
#include <optional>

namespace emrclient::platform {

// Waits until the socket can be read (or written, for write) or, when a deadline is given, until
// it passes; false with errno: ETIME when it passed (at once when it already had), Winsock's
// code when the wait failed.
bool WaitReady(SOCKET socket, bool write,
               std::optional<std::chrono::steady_clock::time_point> deadline);

// After a socket call that failed: the wait of WaitReady when it failed only because it would
// block; false with errno Winsock's code of the failure when it failed otherwise.
bool WaitIfItWouldBlock(SOCKET socket, bool write,
                        std::optional<std::chrono::steady_clock::time_point> deadline);

}  // namespace emrclient::platform
