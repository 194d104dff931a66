// SPDX-License-Identifier: Apache-2.0
#include "platform/tcp_calls.h"

#include <winsock2.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/windows/socket_wait.h"

namespace emrclient::platform {

namespace {

// Owns a socket until it is handed on.
class SocketOwner {
  public:
    explicit SocketOwner(SOCKET socket) : socket_(socket) {}
    ~SocketOwner() {
        if (socket_ != INVALID_SOCKET) {
            const int reason = errno;
            ::closesocket(socket_);
            errno = reason;
        }
    }
    SocketOwner(const SocketOwner&) = delete;
    SocketOwner& operator=(const SocketOwner&) = delete;

    SOCKET get() const { return socket_; }
    SOCKET Release() {
        const SOCKET socket = socket_;
        socket_ = INVALID_SOCKET;
        return socket;
    }

  private:
    SOCKET socket_;
};

using Clock = std::chrono::steady_clock;

bool MakeNonBlocking(SOCKET socket) {
    u_long nonBlocking = 1;
    return ::ioctlsocket(socket, FIONBIO, &nonBlocking) == 0;
}

timeval WaitFor(const ACE_Time_Value& timeout) {
    timeval wait;
    wait.tv_sec = static_cast<long>(timeout.sec());
    wait.tv_usec = static_cast<long>(timeout.usec());
    return wait;
}

// Waits at most timeout for a connect in progress; errno is the reason when it failed:
// Winsock's code, or ETIME (as ACE reports it) when the wait ran out. Winsock reports a failed
// connect in the exception set and a connect that succeeded in the write set alone, so only a
// failure needs the socket's pending error.
bool FinishConnect(SOCKET socket, const ACE_Time_Value& timeout) {
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(socket, &writable);
    FD_SET(socket, &failed);
    timeval wait = WaitFor(timeout);
    const int ready = ::select(0, nullptr, &writable, &failed, &wait);
    if (ready == 0) {
        errno = ETIME;
        return false;
    }
    if (ready == SOCKET_ERROR) {
        errno = ::WSAGetLastError();
        return false;
    }
    if (!FD_ISSET(socket, &failed) && FD_ISSET(socket, &writable)) {
        return true;
    }
    int error = 0;
    int length = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) {
        error = ::WSAGetLastError();
    }
    errno = error != 0 ? error : WSAECONNREFUSED;
    return false;
}

}  // namespace

// One non-blocking connect bounded by one wait, as on Linux. ACE's timed connector waits twice
// on Windows (its completion retries the whole wait where Winsock reports a connect late), so
// every attempt used to take twice the setting. The socket stays non-blocking: under Wine every
// socket call is a round trip to the Wine server, most of a small call's time, and a reply is
// mostly there by the time it is read, so a read waits only when it would block, and nothing
// turns the mode back (the TLS stream's calls take either mode). Winsock raises no signal for
// a write on a connection the peer has closed or reset; the send fails with an error code.
ACE_HANDLE ConnectWithin(const ACE_INET_Addr& address, const ACE_Time_Value& timeout) {
    SocketOwner socket(::socket(address.get_type(), SOCK_STREAM, IPPROTO_TCP));
    if (socket.get() == INVALID_SOCKET) {
        errno = ::WSAGetLastError();
        return ACE_INVALID_HANDLE;
    }
    if (!MakeNonBlocking(socket.get())) {
        errno = ::WSAGetLastError();
        return ACE_INVALID_HANDLE;
    }
    if (::connect(socket.get(), static_cast<const sockaddr*>(address.get_addr()),
                  address.get_size()) == SOCKET_ERROR) {
        const int error = ::WSAGetLastError();
        if (error != WSAEWOULDBLOCK) {
            errno = error;
            return ACE_INVALID_HANDLE;
        }
        if (!FinishConnect(socket.get(), timeout)) {
            return ACE_INVALID_HANDLE;
        }
    }
    return reinterpret_cast<ACE_HANDLE>(socket.Release());
}

// ACE leaves Winsock's error codes in errno, and its own ETIME when the wait ran out. Some of
// these codes may share a value in a C library, so they are compared one by one.
const char* ConnectErrorName(int error) {
    if (error == WSAECONNREFUSED || error == ECONNREFUSED) {
        return "refused";
    }
    if (error == WSAETIMEDOUT || error == ETIME || error == ETIMEDOUT) {
        return "timed out";
    }
    if (error == WSAEHOSTUNREACH || error == WSAENETUNREACH || error == EHOSTUNREACH ||
        error == ENETUNREACH) {
        return "unreachable";
    }
    if (error == WSAEINTR || error == EINTR) {
        return "interrupted";
    }
    return nullptr;
}

// ACE's iovec is Winsock's WSABUF: a length and a pointer, in that order.
static_assert(sizeof(iovec) == sizeof(WSABUF) &&
              offsetof(iovec, iov_len) == offsetof(WSABUF, len) &&
              offsetof(iovec, iov_base) == offsetof(WSABUF, buf));

// One WSASend of every buffer, which a request mostly fits in; when the socket takes only part
// of it, the rest waits until there is room, without a bound, as a blocking send would.
bool SendAll(ACE_HANDLE socket, const iovec* buffers, int count) {
    const SOCKET handle = reinterpret_cast<SOCKET>(socket);
    std::vector<WSABUF> rest(reinterpret_cast<const WSABUF*>(buffers),
                             reinterpret_cast<const WSABUF*>(buffers) + count);
    auto next = rest.begin();
    for (;;) {
        while (next != rest.end() && next->len == 0) {
            ++next;
        }
        if (next == rest.end()) {
            return true;
        }
        DWORD sent = 0;
        if (::WSASend(handle, &*next, static_cast<DWORD>(rest.end() - next), &sent, 0, nullptr,
                      nullptr) == SOCKET_ERROR) {
            if (!WaitIfItWouldBlock(handle, true, std::nullopt)) {
                return false;
            }
            continue;
        }
        if (sent == 0) {
            return false;
        }
        while (next != rest.end() && sent >= next->len) {
            sent -= next->len;
            ++next;
        }
        if (next != rest.end()) {
            next->buf += sent;
            next->len -= sent;
        }
    }
}

// A read first, and a wait only when it would block: bounded by the time-out from the first
// read on, however often a wake-up finds nothing after all.
std::ptrdiff_t ReceiveSome(ACE_HANDLE socket, char* buffer, std::size_t capacity,
                           const ACE_Time_Value* timeout) {
    const SOCKET handle = reinterpret_cast<SOCKET>(socket);
    const int length = static_cast<int>(std::min<std::size_t>(capacity, INT_MAX));
    std::optional<Clock::time_point> deadline;
    if (timeout != nullptr) {
        // No longer than select can wait at once, which keeps the deadline within the clock.
        const long long seconds = std::min<long long>(timeout->sec(), LONG_MAX);
        deadline = Clock::now() + std::chrono::seconds(seconds) +
                   std::chrono::microseconds(timeout->usec());
    }
    for (;;) {
        const int received = ::recv(handle, buffer, length, 0);
        if (received != SOCKET_ERROR) {
            return received;
        }
        if (!WaitIfItWouldBlock(handle, false, deadline)) {
            return -1;
        }
    }
}

}  // namespace emrclient::platform
