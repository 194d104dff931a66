// SPDX-License-Identifier: Apache-2.0
#include "http_probe.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

namespace emrclient::cli {

namespace {

using Clock = ProbeClock;

// poll takes its wait as an int, so a longer one is cut to INT_MAX, about 24.8 days; a bare cast
// could come out negative, which poll takes as no limit at all. A negative wait passes through
// unchanged.
int PollMilliseconds(std::chrono::milliseconds wait) {
    return wait.count() > INT_MAX ? INT_MAX : static_cast<int>(wait.count());
}

// The words the call log uses for the same failures.
std::string ConnectError(int error) {
    switch (error) {
        case ECONNREFUSED:
            return "refused";
        case ETIMEDOUT:
            return "timed out";
        case EHOSTUNREACH:
        case ENETUNREACH:
            return "unreachable";
        default:
            return std::strerror(error);
    }
}

// Waits until fd is ready for events or the wait is over; false when it is over.
bool WaitFor(int fd, short events, std::chrono::milliseconds wait) {
    pollfd entry{fd, events, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, PollMilliseconds(wait));
    } while (ready < 0 && errno == EINTR);
    // poll also reports POLLERR and POLLHUP unasked, so true does not mean success: a refused
    // connect ends the wait too, and Connect then asks the socket for the result.
    return ready > 0;
}

}  // namespace

void StartSockets() {}

int ServiceLookupFlags() {
    return AI_NUMERICSERV;
}

std::string LookupErrorText(int result) {
    return ::gai_strerror(result);
}

std::string AddressText(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return text;
}

std::string ErrorNumberText(int error) {
    return std::strerror(error);
}

ProbeSocket::~ProbeSocket() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

ConnectOutcome ProbeSocket::Connect(const Resolution& resolution,
                                    std::chrono::milliseconds timeout) {
    ConnectOutcome outcome;
    const Clock::time_point start = Clock::now();
    // Non-blocking from the start, so that connect returns at once and the poll bounds the wait;
    // close-on-exec keeps the socket out of programs started later.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        outcome.error = std::strerror(errno);
        return outcome;
    }
    int error = 0;
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&resolution.socketAddress),
                  resolution.socketAddressLength) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            // Stands if the wait runs out. Otherwise SO_ERROR overwrites it: 0 for a connection
            // made, or the reason it failed, such as ECONNREFUSED, which becomes "refused".
            error = ETIMEDOUT;
            if (WaitFor(fd_, POLLOUT, timeout)) {
                socklen_t length = sizeof error;
                if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
                    error = errno;
                }
            }
        }
    }
    outcome.ms = MillisecondsSince(start);
    outcome.connected = error == 0;
    if (!outcome.connected) {
        outcome.error = ConnectError(error);
    }
    return outcome;
}

bool ProbeSocket::Block() const {
    // The flags are read first so that only O_NONBLOCK is cleared and the others stay set.
    const int flags = ::fcntl(fd_, F_GETFL);
    return flags >= 0 && ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

bool ProbeSocket::WaitUntilReady(bool write, std::chrono::milliseconds wait) const {
    return WaitFor(fd_, write ? POLLOUT : POLLIN, wait);
}

namespace {

// Reads errno, so nothing may run between the system call and this one. The error text is written
// only for kFailed.
std::ptrdiff_t Moved(ssize_t count, std::string& error) {
    if (count >= 0) {
        return count;
    }
    if (errno == EINTR || errno == EAGAIN) {
        return ProbeSocket::kTryAgain;
    }
    error = std::strerror(errno);
    return ProbeSocket::kFailed;
}

}  // namespace

std::ptrdiff_t ProbeSocket::Send(const char* data, std::size_t size, std::string& error) const {
    // Without MSG_NOSIGNAL, sending to a peer that has closed would raise SIGPIPE and by default
    // end the program; with it the call fails with EPIPE.
    return Moved(::send(fd_, data, size, MSG_NOSIGNAL), error);
}

std::ptrdiff_t ProbeSocket::Receive(char* buffer, std::size_t size, std::string& error) const {
    return Moved(::recv(fd_, buffer, size, 0), error);
}

}  // namespace emrclient::cli
