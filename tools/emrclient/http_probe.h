// SPDX-License-Identifier: Apache-2.0
// The network steps of `emrclient check`, each timed: resolving a host name, a TCP connect
// bounded by the connect time-out, and an HTTP GET that reads the reply's status line. The
// system's own sockets (http_probe_posix.cpp, http_probe_windows.cpp with Winsock): the
// command-line host uses nothing of the library but its exports.
#pragma once

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace emrclient::cli {

struct Resolution {
    bool resolved = false;
    // The address connected to, as text ("127.0.0.1"); or why there is none.
    std::string address;
    std::string error;
    double ms = 0;
    sockaddr_storage socketAddress{};
    socklen_t socketAddressLength = 0;
};

// The host's first IPv4 address. A numeric address is taken as it stands (AI_NUMERICHOST),
// so only a host name ever reaches the resolver.
Resolution Resolve(const std::string& host, std::uint16_t port);

struct ConnectOutcome {
    bool connected = false;
    // "refused", "timed out", "unreachable", or the system's text.
    std::string error;
    double ms = 0;
};

// One TCP connection, open for as long as the object lives.
class ProbeSocket {
  public:
#ifdef _WIN32
    using Native = SOCKET;
#else
    using Native = int;
#endif
    ProbeSocket() = default;
    ~ProbeSocket();
    ProbeSocket(const ProbeSocket&) = delete;
    ProbeSocket& operator=(const ProbeSocket&) = delete;

    // Connects to the resolved address, waiting at most timeout.
    ConnectOutcome Connect(const Resolution& resolution, std::chrono::milliseconds timeout);

    // The system's steps of Get. Waits until the socket takes bytes (write) or has some to
    // give; false when the wait is over first.
    bool WaitUntilReady(bool write, std::chrono::milliseconds wait) const;
    // One send or receive: the bytes moved (0 from Receive: the peer closed), kTryAgain when
    // the call was interrupted or would block, or kFailed with the system's text in error.
    static constexpr std::ptrdiff_t kTryAgain = -1;
    static constexpr std::ptrdiff_t kFailed = -2;
    std::ptrdiff_t Send(const char* data, std::size_t size, std::string& error) const;
    std::ptrdiff_t Receive(char* buffer, std::size_t size, std::string& error) const;

  private:
    // -1, or INVALID_SOCKET: no socket.
    Native fd_ = static_cast<Native>(-1);
};

struct GetOutcome {
    // The reply's status line without its line end, or empty when none came.
    std::string statusLine;
    int status = 0;
    std::string error;
    double ms = 0;
};

// Sends "GET target HTTP/1.1" with a Host line naming hostHeader and "Connection: close",
// then reads until the status line is complete, each read waiting at most wait. The time
// runs from the send to the status line.
GetOutcome Get(ProbeSocket& socket, const std::string& target, const std::string& hostHeader,
               std::chrono::milliseconds wait);

// ---- shared by both systems' steps

using ProbeClock = std::chrono::steady_clock;

// The system's parts of Resolve.
// Makes the system's sockets usable (Winsock's start), once for the program.
void StartSockets();
// The flags the system's lookup takes beyond the probe's own: AI_NUMERICSERV where every
// supported version knows it.
int ServiceLookupFlags();
// A failed lookup's result in words.
std::string LookupErrorText(int result);
// "127.0.0.1".
std::string AddressText(const sockaddr_in& address);

inline double MillisecondsSince(ProbeClock::time_point start) {
    return std::chrono::duration<double, std::milli>(ProbeClock::now() - start).count();
}

}  // namespace emrclient::cli
