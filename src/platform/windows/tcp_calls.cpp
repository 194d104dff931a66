// SPDX-License-Identifier: Apache-2.0
#include "platform/tcp_calls.h"

#include <ace/SOCK_Stream.h>
#include <winsock2.h>

#include <cerrno>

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

bool SetBlocking(SOCKET socket, bool blocking) {
    u_long nonBlocking = blocking ? 0 : 1;
    return ::ioctlsocket(socket, FIONBIO, &nonBlocking) == 0;
}

// Waits at most timeout for a connect in progress; errno is the reason when it failed:
// Winsock's code, or ETIME (as ACE reports it) when the wait ran out.
bool FinishConnect(SOCKET socket, const ACE_Time_Value& timeout) {
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(socket, &writable);
    FD_SET(socket, &failed);
    timeval wait;
    wait.tv_sec = static_cast<long>(timeout.sec());
    wait.tv_usec = static_cast<long>(timeout.usec());
    const int ready = ::select(0, nullptr, &writable, &failed, &wait);
    if (ready == 0) {
        errno = ETIME;
        return false;
    }
    if (ready == SOCKET_ERROR) {
        errno = ::WSAGetLastError();
        return false;
    }
    int error = 0;
    int length = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) {
        error = ::WSAGetLastError();
    }
    if (error != 0 || !FD_ISSET(socket, &writable)) {
        errno = error != 0 ? error : WSAECONNREFUSED;
        return false;
    }
    return true;
}

}  // namespace

// One non-blocking connect bounded by one wait, as on Linux. ACE's timed connector waits twice
// on Windows (its completion retries the whole wait where Winsock reports a connect late), so
// every attempt used to take twice the setting. Winsock raises no signal for a write on a
// connection the peer has closed or reset; the send fails with an error code. ACE's gathered
// write and timed read serve as they are.
ACE_HANDLE ConnectWithin(const ACE_INET_Addr& address, const ACE_Time_Value& timeout) {
    SocketOwner socket(::socket(address.get_type(), SOCK_STREAM, IPPROTO_TCP));
    if (socket.get() == INVALID_SOCKET) {
        errno = ::WSAGetLastError();
        return ACE_INVALID_HANDLE;
    }
    if (!SetBlocking(socket.get(), false)) {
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
    if (!SetBlocking(socket.get(), true)) {
        errno = ::WSAGetLastError();
        return ACE_INVALID_HANDLE;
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

bool SendAll(ACE_HANDLE socket, const iovec* buffers, int count) {
    std::size_t total = 0;
    for (int i = 0; i < count; ++i) {
        total += buffers[i].iov_len;
    }
    ACE_SOCK_Stream stream(socket);
    const ssize_t sent = stream.sendv_n(buffers, count);
    return sent >= 0 && static_cast<std::size_t>(sent) == total;
}

std::ptrdiff_t ReceiveSome(ACE_HANDLE socket, char* buffer, std::size_t capacity,
                           const ACE_Time_Value* timeout) {
    ACE_SOCK_Stream stream(socket);
    return stream.recv(buffer, capacity, timeout);
}

}  // namespace emrclient::platform
