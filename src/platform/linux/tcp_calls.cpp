// SPDX-License-Identifier: Apache-2.0
#include "platform/tcp_calls.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace emrclient::platform {

namespace {

// Whole milliseconds, as ACE's own waits count a time value; a longer wait than poll can
// take is cut to the longest it can.
int PollMilliseconds(const ACE_Time_Value& timeout) {
    const unsigned long milliseconds = timeout.msec();
    return milliseconds > INT_MAX ? INT_MAX : static_cast<int>(milliseconds);
}

// Waits for a connect started on a non-blocking socket. A failed attempt makes the socket
// readable as well as writable, and so does a peer that has already sent or closed: then the
// socket's pending error decides.
bool FinishConnect(int socket, const ACE_Time_Value& timeout) {
    pollfd entry{socket, POLLIN | POLLOUT, 0};
    const int ready = poll(&entry, 1, PollMilliseconds(timeout));
    if (ready <= 0) {
        if (ready == 0) {
            errno = ETIMEDOUT;
        }
        return false;
    }
    if ((entry.revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
            return false;
        }
        errno = error;
        return error == 0;
    }
    return true;
}

// The buffers after the first sent bytes, as a copy whose first entry starts where the
// sending stopped.
std::vector<iovec> Remaining(const iovec* buffers, int count, std::size_t sent) {
    std::vector<iovec> rest(buffers, buffers + count);
    auto next = rest.begin();
    while (next != rest.end() && sent >= next->iov_len) {
        sent -= next->iov_len;
        ++next;
    }
    rest.erase(rest.begin(), next);
    if (!rest.empty()) {
        rest.front().iov_base = static_cast<char*>(rest.front().iov_base) + sent;
        rest.front().iov_len -= sent;
    }
    return rest;
}

}  // namespace

// Created non-blocking, so that the connect alone can be bounded with one poll, and set to
// blocking once connected: the send and the reads without a time-out then wait in the call
// itself, one system call each.
ACE_HANDLE ConnectWithin(const ACE_INET_Addr& address, const ACE_Time_Value& timeout) {
    const int handle = ::socket(address.get_type(), SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (handle < 0) {
        return ACE_INVALID_HANDLE;
    }
    const bool connected = ::connect(handle, static_cast<const sockaddr*>(address.get_addr()),
                                     static_cast<socklen_t>(address.get_size())) == 0 ||
                           (errno == EINPROGRESS && FinishConnect(handle, timeout));
    // O_RDWR is the only other status flag a fresh socket has; F_SETFL leaves it anyway.
    if (!connected || fcntl(handle, F_SETFL, O_RDWR) != 0) {
        const int reason = errno;
        ::close(handle);
        errno = reason;
        return ACE_INVALID_HANDLE;
    }
    return handle;
}

const char* ConnectErrorName(int error) {
    switch (error) {
        case ECONNREFUSED:
            return "refused";
        case ETIMEDOUT:
        case ETIME:
            return "timed out";
        case EHOSTUNREACH:
        case ENETUNREACH:
            return "unreachable";
        case EINTR:
            return "interrupted";
        default:
            return nullptr;
    }
}

// MSG_NOSIGNAL turns the SIGPIPE that a write on a closed connection raises into the EPIPE
// the call returns. A blocking sendmsg sends everything unless a signal cuts it short; what
// is left is sent on, and a signal before any byte fails the send, as ACE's writes do.
bool SendAll(ACE_HANDLE socket, const iovec* buffers, int count) {
    std::vector<iovec> rest;
    msghdr message{};
    message.msg_iov = const_cast<iovec*>(buffers);
    message.msg_iovlen = static_cast<std::size_t>(count);
    for (;;) {
        std::size_t pending = 0;
        for (std::size_t i = 0; i < message.msg_iovlen; ++i) {
            pending += message.msg_iov[i].iov_len;
        }
        if (pending == 0) {
            return true;
        }
        const ssize_t sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        rest = Remaining(message.msg_iov, static_cast<int>(message.msg_iovlen),
                         static_cast<std::size_t>(sent));
        message.msg_iov = rest.data();
        message.msg_iovlen = rest.size();
    }
}

std::ptrdiff_t ReceiveSome(ACE_HANDLE socket, char* buffer, std::size_t capacity,
                           const ACE_Time_Value* timeout) {
    if (timeout != nullptr) {
        pollfd entry{socket, POLLIN, 0};
        const int ready = poll(&entry, 1, PollMilliseconds(*timeout));
        if (ready == 0) {
            errno = ETIME;
            return -1;
        }
        if (ready < 0) {
            return -1;
        }
    }
    return ::recv(socket, buffer, capacity, 0);
}

}  // namespace emrclient::platform
