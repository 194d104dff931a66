// SPDX-License-Identifier: Apache-2.0
// A TCP socket over IPv4 that is closed when it goes out of scope; fd() is negative when it
// could not be made. Header-only and plain POSIX, for the tests and the benchmarks alike.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

namespace emrclient::testing {

class Socket {
  public:
    Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int fd() const { return fd_; }

  private:
    int fd_;
};

}  // namespace emrclient::testing
