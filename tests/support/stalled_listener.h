// SPDX-License-Identifier: Apache-2.0
// A loopback port where a connection attempt is never answered, so a client's connect waits
// until its own time-out: a listener with a backlog of 0 whose one queued connection is never
// accepted. Linux drops every further SYN while the accept queue is full, and the client keeps
// retrying for longer than any test waits.
//
//   StalledListener stalled;
//   connect to 127.0.0.1:stalled.port()   // waits until the client gives up
//
// Header-only and plain POSIX sockets.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace emrclient::testing {

class StalledListener {
  public:
    StalledListener() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || filler_ < 0 ||
            ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 0) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            ::connect(filler_, reinterpret_cast<sockaddr*>(&address), length) != 0) {
            Close();
            throw std::runtime_error("no stalled listener on 127.0.0.1");
        }
        port_ = ntohs(address.sin_port);
    }
    ~StalledListener() { Close(); }
    StalledListener(const StalledListener&) = delete;
    StalledListener& operator=(const StalledListener&) = delete;

    std::uint16_t port() const { return port_; }

  private:
    void Close() {
        for (int fd : {filler_, listener_}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        filler_ = listener_ = -1;
    }

    int listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The connection that fills the accept queue.
    int filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    std::uint16_t port_ = 0;
};

}  // namespace emrclient::testing
