// SPDX-License-Identifier: Apache-2.0
// Loopback endpoints where nothing listens, found at run time rather than assumed, so a test
// that needs a connection refused gets one on any machine, whatever else runs on it.
//
//   std::uint16_t port = ClosedPort();                    // 127.0.0.1:port is refused
//   std::string down = AddressClosedOn(standby.port());   // down:port is refused
//
// A candidate is taken only when a socket can be bound to it (so no socket listens there, and
// none is bound to the wildcard address on that port) and a connection to it is then refused
// with ECONNREFUSED. Binding probes without touching any server: a server of the test itself
// that listens on a candidate makes the bind fail and never sees a connection. Each function
// throws std::runtime_error when it finds nothing, which fails the calling test.
//
// Header-only and plain POSIX sockets, so every test program can use it, including the Linux
// side of the Windows DLL's tests under Wine.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tcp_socket.h"

namespace emrclient::testing {

namespace closed_endpoint_detail {

inline sockaddr_in Loopback(const std::string& address, std::uint16_t port) {
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &socketAddress.sin_addr) != 1 ||
        (ntohl(socketAddress.sin_addr.s_addr) >> 24) != 127) {
        throw std::runtime_error("not an address of 127.0.0.0/8: " + address);
    }
    return socketAddress;
}

// The port a socket bound to address:port got (port 0: the kernel picks one); 0 when the bind
// fails, as it does where another socket holds the port.
inline std::uint16_t BoundPort(const std::string& address, std::uint16_t port) {
    const sockaddr_in wanted = Loopback(address, port);
    Socket probe;
    if (probe.fd() < 0 ||
        ::bind(probe.fd(), reinterpret_cast<const sockaddr*>(&wanted), sizeof wanted) != 0) {
        return 0;
    }
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(probe.fd(), reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        return 0;
    }
    return ntohs(bound.sin_port);
}

inline constexpr int kTries = 20;
// The last address of 127.0.0.0/24 that AddressesClosedOn tries.
inline constexpr int kLastCandidate = 254;

}  // namespace closed_endpoint_detail

// Whether a connection to address:port is refused (ECONNREFUSED), as it is at once where
// nothing listens. Anything else (accepted, no answer within two seconds, another error) is
// false. An accepted connection is closed at once.
inline bool ConnectionRefused(const std::string& address, std::uint16_t port) {
    const sockaddr_in target = closed_endpoint_detail::Loopback(address, port);
    Socket probe;
    if (probe.fd() < 0) {
        return false;
    }
    // Non-blocking, so a listener whose backlog is full cannot hold the test up.
    const int flags = ::fcntl(probe.fd(), F_GETFL);
    if (flags < 0 || ::fcntl(probe.fd(), F_SETFL, flags | O_NONBLOCK) != 0) {
        return false;
    }
    if (::connect(probe.fd(), reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) {
        return false;
    }
    int error = errno;
    if (error == EINPROGRESS) {
        pollfd wait{probe.fd(), POLLOUT, 0};
        int ready = 0;
        do {
            ready = ::poll(&wait, 1, 2000);
        } while (ready < 0 && errno == EINTR);
        error = ETIMEDOUT;
        socklen_t length = sizeof error;
        if (ready == 1 && ::getsockopt(probe.fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
            error = errno;
        }
    }
    return error == ECONNREFUSED;
}

// A port of address (127.0.0.1 unless told otherwise) where a connection is refused: one the
// kernel hands out to a socket bound to port 0, which is closed again without listening. The
// kernel gives bind() ports of the other parity than the ones it prefers as a connect()'s
// local port, so a client connecting to it does not land on itself. Tries a few ports.
inline std::uint16_t ClosedPort(const std::string& address = "127.0.0.1") {
    for (int attempt = 0; attempt < closed_endpoint_detail::kTries; ++attempt) {
        const std::uint16_t port = closed_endpoint_detail::BoundPort(address, 0);
        if (port != 0 && ConnectionRefused(address, port)) {
            return port;
        }
    }
    throw std::runtime_error("no port of " + address + " where nothing listens");
}

// "address:port" with a closed port, as a host passes a server.
inline std::string ClosedEndpoint(const std::string& address = "127.0.0.1") {
    return address + ":" + std::to_string(ClosedPort(address));
}

// count different addresses of 127.0.0.0/8 where a connection to port is refused, in the order
// found, trying 127.0.0.2, 127.0.0.3 and so on: where a server of the test listens on port
// (a standby server, say), the address is passed over. Give the port of a server the test
// runs, so the port stays held while the test uses the addresses.
inline std::vector<std::string> AddressesClosedOn(std::uint16_t port, std::size_t count) {
    std::vector<std::string> found;
    for (int last = 2; last <= closed_endpoint_detail::kLastCandidate && found.size() < count;
         ++last) {
        const std::string candidate = "127.0.0." + std::to_string(last);
        if (closed_endpoint_detail::BoundPort(candidate, port) == port &&
            ConnectionRefused(candidate, port)) {
            found.push_back(candidate);
        }
    }
    if (found.size() < count) {
        throw std::runtime_error("fewer than " + std::to_string(count) +
                                 " addresses of 127.0.0.0/24 where nothing listens on port " +
                                 std::to_string(port));
    }
    return found;
}

inline std::string AddressClosedOn(std::uint16_t port) {
    return AddressesClosedOn(port, 1).front();
}

}  // namespace emrclient::testing
