// SPDX-License-Identifier: Apache-2.0
#include "record_raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "support/tcp_socket.h"

namespace emrclient::bench {

namespace {

using emrclient::testing::Socket;

bool Connect(const Socket& socket, const std::string& address, std::uint16_t port) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    if (socket.fd() < 0 || ::inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1) {
        return false;
    }
    return ::connect(socket.fd(), reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0;
}

bool SendAll(const Socket& socket, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t count = ::send(socket.fd(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(count);
    }
    return true;
}

// Header block and body length once the blank line has arrived; an HTTP reply without a
// Content-Length line ends when the server closes.
std::optional<std::size_t> ExpectedLength(const std::string& reply) {
    std::size_t blank = reply.find("\r\n\r\n");
    if (blank == std::string::npos) {
        return std::nullopt;
    }
    std::size_t name = reply.find("Content-Length: ");
    if (name == std::string::npos || name > blank) {
        return std::nullopt;
    }
    return blank + 4 + std::strtoull(reply.c_str() + name + 16, nullptr, 10);
}

}  // namespace

std::string RawExchange(const std::string& address, std::uint16_t port, const std::string& request,
                        std::size_t readBytes) {
    Socket socket;
    if (!Connect(socket, address, port) || !SendAll(socket, request)) {
        return std::string();
    }
    std::string reply;
    std::optional<std::size_t> expected;
    std::vector<char> buffer(readBytes);
    for (;;) {
        ssize_t count = ::recv(socket.fd(), buffer.data(), buffer.size(), 0);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        reply.append(buffer.data(), static_cast<std::size_t>(count));
        if (!expected) {
            expected = ExpectedLength(reply);
        }
        if (expected && reply.size() >= *expected) {
            break;
        }
    }
    return reply;
}

}  // namespace emrclient::bench
