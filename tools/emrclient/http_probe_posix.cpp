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

// poll takes an int, so a longer wait is cut to INT_MAX milliseconds, about 24 days, instead of
// wrapping to a negative number, which poll reads as no limit.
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

// Frees the getaddrinfo list on every way out of Resolve. Hand it on by reference: a copy would
// free the same list twice.
struct AddressList {
    addrinfo* list = nullptr;
    ~AddressList() {
        if (list != nullptr) {
            ::freeaddrinfo(list);
        }
    }
};

int Lookup(const std::string& host, std::uint16_t port, int flags, AddressList& found) {
    addrinfo hints{};
    // The library connects over IPv4.
    hints.ai_family = AF_INET;
    // Without a socket type getaddrinfo may give the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags | AI_NUMERICSERV;
    return ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found.list);
}

// Waits until fd is ready for events or the wait is over; false when it is over.
bool WaitFor(int fd, short events, std::chrono::milliseconds wait) {
    pollfd entry{fd, events, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, PollMilliseconds(wait));
    } while (ready < 0 && errno == EINTR);
    // poll also wakes for POLLERR and POLLHUP, whatever events asks for. A refused connect
    // therefore counts as ready, and Connect must ask the socket how it ended.
    return ready > 0;
}

}  // namespace

Resolution Resolve(const std::string& host, std::uint16_t port) {
    Resolution resolution;
    const Clock::time_point start = Clock::now();
    AddressList found;
    int result = Lookup(host, port, AI_NUMERICHOST, found);
    // EAI_NONAME from the numeric lookup means that host is no address in digits; the second
    // lookup then goes to the resolver. Other failures are reported as they are.
    if (result == EAI_NONAME) {
        result = Lookup(host, port, 0, found);
    }
    resolution.ms = MillisecondsSince(start);
    if (result != 0 || found.list == nullptr) {
        resolution.error = result != 0 ? ::gai_strerror(result) : "no address";
        return resolution;
    }
    resolution.resolved = true;
    // The address is copied because found frees the list when this function returns.
    std::memcpy(&resolution.socketAddress, found.list->ai_addr, found.list->ai_addrlen);
    resolution.socketAddressLength = found.list->ai_addrlen;
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(found.list->ai_addr);
    ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
    resolution.address = text;
    return resolution;
}

ProbeSocket::~ProbeSocket() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// Call it once per object: a second call would overwrite fd_ and leave the first descriptor open.
// After a failure the destructor still closes the socket.
ConnectOutcome ProbeSocket::Connect(const Resolution& resolution,
                                    std::chrono::milliseconds timeout) {
    ConnectOutcome outcome;
    const Clock::time_point start = Clock::now();
    // Non-blocking, so that connect returns at once and the time-out is kept by poll. The socket
    // stays so afterwards, which is why Send and Receive can give kTryAgain.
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
            // Stands unless the socket becomes ready in time. SO_ERROR then overwrites it: 0 for a
            // connection made, ECONNREFUSED for a refused one, which ends as "refused".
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

bool ProbeSocket::WaitUntilReady(bool write, std::chrono::milliseconds wait) const {
    return WaitFor(fd_, write ? POLLOUT : POLLIN, wait);
}

namespace {

// Turns the result of send or recv into the values of ProbeSocket. It reads errno, so nothing may
// run between the system call and this one.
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
    // MSG_NOSIGNAL makes a send to a closed connection fail with EPIPE; otherwise SIGPIPE would by
    // default end the program.
    return Moved(::send(fd_, data, size, MSG_NOSIGNAL), error);
}

std::ptrdiff_t ProbeSocket::Receive(char* buffer, std::size_t size, std::string& error) const {
    return Moved(::recv(fd_, buffer, size, 0), error);
}

}  // namespace emrclient::cli
