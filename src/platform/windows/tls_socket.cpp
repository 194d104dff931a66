// SPDX-License-Identifier: Apache-2.0
#include "platform/windows/tls_socket.h"

#include <winsock2.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace emrclient::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Waits until the socket has something to read or deadline passes; false with errno.
bool WaitReadable(SOCKET socket, Clock::time_point deadline) {
    const Clock::duration left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) {
        errno = ETIME;
        return false;
    }
    // Rounded up, so that the wait never ends before the deadline.
    const long long micros = std::chrono::ceil<std::chrono::microseconds>(left).count();
    const long long seconds = std::min<long long>(micros / 1000000, LONG_MAX);
    timeval wait;
    wait.tv_sec = static_cast<long>(seconds);
    wait.tv_usec = static_cast<long>(micros % 1000000);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket, &readable);
    const int ready = ::select(0, &readable, nullptr, nullptr, &wait);
    if (ready == 0) {
        errno = ETIME;
        return false;
    }
    if (ready == SOCKET_ERROR) {
        errno = ::WSAGetLastError();
        return false;
    }
    return true;
}

}  // namespace

bool SendOnSocket(std::uintptr_t socket, const char* data, std::size_t size) {
    while (size > 0) {
        const int piece = static_cast<int>(std::min<std::size_t>(size, INT_MAX));
        const int sent = ::send(static_cast<SOCKET>(socket), data, piece, 0);
        if (sent == SOCKET_ERROR) {
            errno = ::WSAGetLastError();
            return false;
        }
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

std::ptrdiff_t ReceiveOnSocket(std::uintptr_t socket, char* buffer, std::size_t capacity,
                               std::optional<Clock::time_point> deadline) {
    const SOCKET handle = static_cast<SOCKET>(socket);
    if (deadline && !WaitReadable(handle, *deadline)) {
        return -1;
    }
    const int received =
        ::recv(handle, buffer, static_cast<int>(std::min<std::size_t>(capacity, INT_MAX)), 0);
    if (received == SOCKET_ERROR) {
        errno = ::WSAGetLastError();
        return -1;
    }
    return received;
}

}  // namespace emrclient::platform
