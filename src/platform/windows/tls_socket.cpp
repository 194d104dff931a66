// SPDX-License-Identifier: Apache-2.0
#include "platform/windows/tls_socket.h"

#include <winsock2.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/windows/socket_wait.h"

namespace emrclient::platform {

using Clock = std::chrono::steady_clock;

// A socket may be blocking (the command-line host's) or not (the exchange's, platform/
// tcp_calls.h): a call that would block waits in a select instead, a read no later than its
// deadline.
bool SendOnSocket(std::uintptr_t socket, const char* data, std::size_t size) {
    const SOCKET handle = static_cast<SOCKET>(socket);
    while (size > 0) {
        const int piece = static_cast<int>(std::min<std::size_t>(size, INT_MAX));
        const int sent = ::send(handle, data, piece, 0);
        if (sent == SOCKET_ERROR) {
            if (!WaitIfItWouldBlock(handle, true, std::nullopt)) {
                return false;
            }
            continue;
        }
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

std::ptrdiff_t ReceiveOnSocket(std::uintptr_t socket, char* buffer, std::size_t capacity,
                               std::optional<Clock::time_point> deadline) {
    const SOCKET handle = static_cast<SOCKET>(socket);
    const int length = static_cast<int>(std::min<std::size_t>(capacity, INT_MAX));
    for (;;) {
        // With a deadline the wait comes first: on a blocking socket the read itself could
        // not be bounded.
        if (deadline && !WaitReady(handle, false, deadline)) {
            return -1;
        }
        const int received = ::recv(handle, buffer, length, 0);
        if (received != SOCKET_ERROR) {
            return received;
        }
        const int error = ::WSAGetLastError();
        if (error != WSAEWOULDBLOCK) {
            errno = error;
            return -1;
        }
        if (!deadline && !WaitReady(handle, false, std::nullopt)) {
            return -1;
        }
    }
}

}  // namespace emrclient::platform
