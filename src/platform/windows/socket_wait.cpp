// SPDX-License-Identifier: Apache-2.0
#include "platform/windows/socket_wait.h"

#include <algorithm>
#include <cerrno>
#include <climits>

namespace emrclient::platform {

// Turns an absolute deadline into one select on a single socket, and lets a caller whose socket
// call failed wait only when the error was WSAEWOULDBLOCK; both functions leave the reason for
// false in errno.
bool WaitReady(SOCKET socket, bool write,
               std::optional<std::chrono::steady_clock::time_point> deadline) {
    using Clock = std::chrono::steady_clock;
    timeval wait{};
    if (deadline) {
        const Clock::duration left = *deadline - Clock::now();
        if (left <= Clock::duration::zero()) {
            errno = ETIME;
            return false;
        }
        // Rounded up, so that the wait never ends before the deadline.
        const long long micros = std::chrono::ceil<std::chrono::microseconds>(left).count();
        // With 1.5 s and 200 ns left, micros is 1500001, giving tv_sec 1 and tv_usec 500001.
        wait.tv_sec = static_cast<long>(std::min<long long>(micros / 1000000, LONG_MAX));
        wait.tv_usec = static_cast<long>(micros % 1000000);
    }
    fd_set ready;
    FD_ZERO(&ready);
    FD_SET(socket, &ready);
    // Winsock ignores the first argument; a null time-out waits without bound.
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
    // Ready can also mean a closed or reset connection, which the next read or write reports.
    return true;
}

bool WaitIfItWouldBlock(SOCKET socket, bool write,
                        std::optional<std::chrono::steady_clock::time_point> deadline) {
    // Read first, because a later Winsock call can replace the thread's last error.
    const int error = ::WSAGetLastError();
    if (error != WSAEWOULDBLOCK) {
        errno = error;
        return false;
    }
    return WaitReady(socket, write, deadline);
}

}  // namespace emrclient::platform
