// SPDX-License-Identifier: Apache-2.0
// The probe's steps on Winsock: select() where POSIX polls, WSAGetLastError where it reads
// errno.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <climits>
#include <cstring>

#include "http_probe.h"
#include "windows_text.h"

namespace emrclient::cli {

namespace {

using Clock = ProbeClock;

// Winsock for the life of the program: started at the first probe, cleaned up at exit.
class Winsock {
  public:
    Winsock() {
        WSADATA data;
        started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~Winsock() {
        // WSACleanup must pair with a WSAStartup that succeeded.
        if (started_) {
            WSACleanup();
        }
    }
    // A copy would call WSACleanup a second time for one start.
    Winsock(const Winsock&) = delete;
    Winsock& operator=(const Winsock&) = delete;

  private:
    bool started_ = false;
};

// The words the call log uses for the same failures.
std::string SocketError(int error) {
    switch (error) {
        case WSAECONNREFUSED:
            return "refused";
        case WSAETIMEDOUT:
            return "timed out";
        case WSAEHOSTUNREACH:
        case WSAENETUNREACH:
            return "unreachable";
        default:
            // Resolve passes getaddrinfo results here as well: on Windows these are Winsock error
            // codes, so one text lookup serves both.
            return windows::SystemErrorText(static_cast<unsigned long>(error));
    }
}

// Splits the wait into the seconds and microseconds select wants: 2500 ms becomes 2 s and 500000
// us. The cut to INT_MAX keeps the seconds within a 32-bit long.
timeval Timeval(std::chrono::milliseconds wait) {
    const long long ms = wait.count() > INT_MAX ? INT_MAX : wait.count();
    timeval time{};
    time.tv_sec = static_cast<long>(ms / 1000);
    time.tv_usec = static_cast<long>(ms % 1000 * 1000);
    return time;
}

// kFailed is kept apart from kTimedOut so that Connect can ask for the real error and
// WaitUntilReady can let the next call report it.
enum class Readiness { kReady, kFailed, kTimedOut };

// Waits until the socket can be read or written. A connect that fails shows in the exception
// set, not in the write set as on POSIX.
Readiness WaitFor(SOCKET socket, bool write, std::chrono::milliseconds wait) {
    fd_set ready;
    fd_set failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(socket, &ready);
    FD_SET(socket, &failed);
    timeval time = Timeval(wait);
    // Winsock ignores the first argument. The ready set goes in as the write set or the read set,
    // and the other one stays null.
    const int count =
        ::select(0, write ? nullptr : &ready, write ? &ready : nullptr, &failed, &time);
    if (count == 0) {
        return Readiness::kTimedOut;
    }
    // select leaves in each set only the sockets it found. A socket found only in the exception
    // set, or a negative count from select itself, gives kFailed.
    return count > 0 && FD_ISSET(socket, &ready) ? Readiness::kReady : Readiness::kFailed;
}

}  // namespace

void StartSockets() {
    static Winsock winsock;
}

// Windows XP has no AI_NUMERICSERV; the port is digits anyway.
int ServiceLookupFlags() {
    return 0;
}

std::string LookupErrorText(int result) {
    return SocketError(result);
}

// Without inet_ntop, which Windows XP lacks.
std::string AddressText(const sockaddr_in& address) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&address.sin_addr);
    return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." +
           std::to_string(bytes[2]) + "." + std::to_string(bytes[3]);
}

std::string ErrorNumberText(int error) {
    return error >= WSABASEERR ? SocketError(error) : std::strerror(error);
}

ProbeSocket::~ProbeSocket() {
    if (fd_ != INVALID_SOCKET) {
        ::closesocket(fd_);
    }
}

ConnectOutcome ProbeSocket::Connect(const Resolution& resolution,
                                    std::chrono::milliseconds timeout) {
    StartSockets();
    ConnectOutcome outcome;
    const Clock::time_point start = Clock::now();
    fd_ = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    u_long nonBlocking = 1;
    if (fd_ == INVALID_SOCKET || ::ioctlsocket(fd_, FIONBIO, &nonBlocking) != 0) {
        outcome.error = SocketError(WSAGetLastError());
        return outcome;
    }
    int error = 0;
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&resolution.socketAddress),
                  resolution.socketAddressLength) != 0) {
        error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK) {
            const Readiness readiness = WaitFor(fd_, true, timeout);
            error = readiness == Readiness::kReady ? 0 : WSAETIMEDOUT;
            if (readiness == Readiness::kFailed) {
                int length = sizeof error;
                if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error),
                                 &length) != 0) {
                    error = WSAGetLastError();
                }
            }
        }
    }
    outcome.ms = MillisecondsSince(start);
    outcome.connected = error == 0;
    if (!outcome.connected) {
        outcome.error = SocketError(error);
    }
    return outcome;
}

bool ProbeSocket::Block() const {
    u_long nonBlocking = 0;
    return ::ioctlsocket(fd_, FIONBIO, &nonBlocking) == 0;
}

// A wait whose select failed is no timeout: the send or receive after it reports the failure.
bool ProbeSocket::WaitUntilReady(bool write, std::chrono::milliseconds wait) const {
    return WaitFor(fd_, write, wait) != Readiness::kTimedOut;
}

namespace {

// Turns the result of send or recv into the values of ProbeSocket. It must directly follow that
// call, because another Winsock call could change the last error.
std::ptrdiff_t Moved(int count, std::string& error) {
    if (count >= 0) {
        return count;
    }
    const int code = WSAGetLastError();
    if (code == WSAEINTR || code == WSAEWOULDBLOCK) {
        return ProbeSocket::kTryAgain;
    }
    error = SocketError(code);
    return ProbeSocket::kFailed;
}

}  // namespace

std::ptrdiff_t ProbeSocket::Send(const char* data, std::size_t size, std::string& error) const {
    // Winsock takes the length as an int, so size must not exceed INT_MAX. No flag is needed
    // against SIGPIPE, which Windows does not raise.
    return Moved(::send(fd_, data, static_cast<int>(size), 0), error);
}

std::ptrdiff_t ProbeSocket::Receive(char* buffer, std::size_t size, std::string& error) const {
    return Moved(::recv(fd_, buffer, static_cast<int>(size), 0), error);
}

}  // namespace emrclient::cli
