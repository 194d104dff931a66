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

    // The connected socket, for TLS to run over (tls_probe.h); it stays this object's.
    Native native() const {
        return fd_;
    }
    // Back in blocking mode, as the TLS stream's handshake takes a socket; false when the
    // system refuses.
    bool Block() const;

    // The system's steps of SocketStream. Waits until the socket takes bytes (write) or has
    // some to give; false when the wait is over first.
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

// What a GET's bytes go through: the TCP connection itself (SocketStream), or TLS over it
// (tls_probe.h). Get is written once for both.
class ProbeStream {
  public:
    enum class Sent { kAll, kTimedOut, kFailed };
    // WaitAndReceive's outcomes besides a count.
    static constexpr std::ptrdiff_t kTimedOut = -1;
    static constexpr std::ptrdiff_t kFailed = -2;

    virtual ~ProbeStream() = default;
    // Sends every byte, each wait for the connection to take more at most wait; error says
    // why when they do not all go.
    virtual Sent SendAll(const std::string& bytes, std::chrono::milliseconds wait,
                         std::string& error) = 0;
    // One read that waits at most wait for bytes: their count, 0 when the peer closed,
    // kTimedOut, or kFailed with error.
    virtual std::ptrdiff_t WaitAndReceive(char* buffer, std::size_t size,
                                          std::chrono::milliseconds wait, std::string& error) = 0;
};

// The plain connection, on the system's steps of ProbeSocket.
class SocketStream : public ProbeStream {
  public:
    explicit SocketStream(const ProbeSocket& socket) : socket_(socket) {}
    Sent SendAll(const std::string& bytes, std::chrono::milliseconds wait,
                 std::string& error) override;
    std::ptrdiff_t WaitAndReceive(char* buffer, std::size_t size, std::chrono::milliseconds wait,
                                  std::string& error) override;

  private:
    const ProbeSocket& socket_;
};

struct GetOutcome {
    // The reply's status line without its line end, or empty when none came.
    std::string statusLine;
    int status = 0;
    std::string error;
    double ms = 0;
};

// Sends "GET target HTTP/1.1" with a Host line naming hostHeader and "Connection: close",
// through stream, then reads until the status line is complete, each read waiting at most
// wait. The time runs from the send to the status line, or to the failure.
GetOutcome Get(ProbeStream& stream, const std::string& target, const std::string& hostHeader,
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
// An errno value in words; on Windows also a Winsock code, which the TLS stream gives as one.
std::string ErrorNumberText(int error);

inline double MillisecondsSince(ProbeClock::time_point start) {
    return std::chrono::duration<double, std::milli>(ProbeClock::now() - start).count();
}

}  // namespace emrclient::cli
