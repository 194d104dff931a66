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

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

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
    return ready > 0;
}

}  // namespace

Resolution Resolve(const std::string& host, std::uint16_t port) {
    Resolution resolution;
    const Clock::time_point start = Clock::now();
    AddressList found;
    int result = Lookup(host, port, AI_NUMERICHOST, found);
    if (result == EAI_NONAME) {
        result = Lookup(host, port, 0, found);
    }
    resolution.ms = MillisecondsSince(start);
    if (result != 0 || found.list == nullptr) {
        resolution.error = result != 0 ? ::gai_strerror(result) : "no address";
        return resolution;
    }
    resolution.resolved = true;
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

ConnectOutcome ProbeSocket::Connect(const Resolution& resolution,
                                    std::chrono::milliseconds timeout) {
    ConnectOutcome outcome;
    const Clock::time_point start = Clock::now();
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

GetOutcome Get(ProbeSocket& socket, const std::string& target, const std::string& hostHeader,
               std::chrono::milliseconds wait) {
    GetOutcome outcome;
    const std::string request = ProbeRequest(target, hostHeader);
    const Clock::time_point start = Clock::now();
    std::size_t sent = 0;
    while (sent < request.size()) {
        if (!WaitFor(socket.fd(), POLLOUT, wait)) {
            outcome.ms = MillisecondsSince(start);
            outcome.error = "send timed out after " + std::to_string(wait.count()) + " ms";
            return outcome;
        }
        const ssize_t count =
            ::send(socket.fd(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && errno != EINTR && errno != EAGAIN) {
            outcome.error = std::string("send failed: ") + std::strerror(errno);
            return outcome;
        }
        sent += count > 0 ? static_cast<std::size_t>(count) : 0;
    }
    std::string reply;
    while (!HoldsStatusLine(reply)) {
        if (!WaitFor(socket.fd(), POLLIN, wait)) {
            outcome.ms = MillisecondsSince(start);
            outcome.error = ReceiveTimedOut(reply, wait);
            return outcome;
        }
        char buffer[512];
        const ssize_t count = ::recv(socket.fd(), buffer, sizeof buffer, 0);
        if (count == 0) {
            break;
        }
        if (count < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            outcome.error = std::string("receive failed: ") + std::strerror(errno);
            return outcome;
        }
        reply.append(buffer, static_cast<std::size_t>(count));
    }
    outcome.ms = MillisecondsSince(start);
    TakeStatusLine(reply, outcome);
    return outcome;
}

}  // namespace emrclient::cli
