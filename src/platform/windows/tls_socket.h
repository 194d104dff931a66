// SPDX-License-Identifier: Apache-2.0
// The TLS stream's socket calls, Winsock's alone: the command-line host builds the stream
// without ACE. They keep the plain path's conventions (platform/tcp_calls.h): Winsock's error
// codes in errno, as ACE leaves them (WSAECONNRESET is ECONNRESET where ACE is included), and
// ETIME when a wait ran out.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace emrclient::platform {

// Writes every byte on a connected socket, blocking or not; false, with errno, when the
// connection fails first.
bool SendOnSocket(std::uintptr_t socket, const char* data, std::size_t size);

// One recv of at most capacity bytes, waiting no later than deadline when one is given: the
// count, 0 at the end of the peer's data, or -1 with errno (ETIME when the deadline passed
// without a byte).
std::ptrdiff_t ReceiveOnSocket(std::uintptr_t socket, char* buffer, std::size_t capacity,
                               std::optional<std::chrono::steady_clock::time_point> deadline);

}  // namespace emrclient::platform
