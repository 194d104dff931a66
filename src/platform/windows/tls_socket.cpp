// SPDX-License-Identifier: Apache-2.0
#include "platform/windows/tls_socket.h"

#include <winsock2.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace emrclient::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Waits until the socket can be read (or written, for write) or, when a deadline is given, until
// it passes; false with errno (ETIME when it passed).
bool WaitReady(SOCKET socket, bool write, std::optional<Clock::time_point> deadline) {
    timeval wait{};
    if (deadline) {
        const Clock::duration left = *deadline - Clock::now();
        if (left <= Clock::duration::zero()) {
            errno = ETIME;
            return false;
        }
        // Rounded up, so that the wait never ends before the deadline.
        const long long micros = std::chrono::ceil<std::chrono::microseconds>(left).count();
        const long long seconds = std::min<long long>(micros / 1000000, LONG_MAX);
        wait.tv_sec = static_cast<long>(seconds);
        wait.tv_usec = static_cast<long>(micros % 1000000);
    }
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(socket, &ready);
    const int count = ::select(0, write ? nullptr : &ready, write ? &ready : nullptr, nullptr,
                               deadline ? &wait : nullptr);
    if (count == 0) {
        errno = ETIME;
        return false;
    }
    if (count == SOCKET_ERROR) {
        errno = ::WSAGetLastError();
        return false;
    }
    return true;
}

}  // namespace

// A socket may be blocking (the command-line host's) or not (the exchange's, platform/
// tcp_calls.h): a call that would block waits in a select instead, a read no later than its
// deadline.
bool SendOnSocket(std::uintptr_t socket, const char* data, std::size_t size) {
    const SOCKET handle = static_cast<SOCKET>(socket);
    while (size > 0) {
        const int piece = static_cast<int>(std::min<std::size_t>(size, INT_MAX));
        const int sent = ::send(handle, data, piece, 0);
        if (sent == SOCKET_ERROR) {
            const int error = ::WSAGetLastError();
            if (error != WSAEWOULDBLOCK) {
                errno = error;
                return false;
            }
            if (!WaitReady(handle, true, std::nullopt)) {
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
