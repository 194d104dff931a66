// SPDX-License-Identifier: Apache-2.0
// The HTTP GET of the probe, on the system's steps of ProbeSocket.
#ifndef _WIN32
#include <netdb.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "http_probe.h"

namespace emrclient::cli {

namespace {

// Resolves a host to one IPv4 address and runs one GET over a ProbeStream, timing both and
// returning failures as text in the result. Get sends the request, then reads until it holds a
// status line, and leaves the rest of the reply unread. SocketStream supplies the sending and
// reading on a ProbeSocket, waiting for readiness before each system call. The wait bounds a
// single readiness wait, not the whole exchange, so a slow server can take longer in total.
// AddressList owns the lookup's result and frees it however Resolve returns.
struct AddressList {
    addrinfo* list = nullptr;
    ~AddressList() {
        // The list stays null after a failed lookup, and freeaddrinfo is not required to accept
        // null.
        if (list != nullptr) {
            ::freeaddrinfo(list);
        }
    }
};

// The call overwrites found.list without freeing it, so found must hold no list yet.
int Lookup(const std::string& host, std::uint16_t port, int flags, AddressList& found) {
    addrinfo hints{};
    // The library connects over IPv4.
    hints.ai_family = AF_INET;
    // Without a socket type getaddrinfo may return the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags | ServiceLookupFlags();
    return ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found.list);
}

// A status line longer than this is no HTTP reply worth reading on.
constexpr std::size_t kLongestStatusLine = 1024;

std::string ProbeRequest(const std::string& target, const std::string& hostHeader) {
    // The empty line at the end closes the header; without it the server would go on waiting for
    // more.
    return "GET " + target + " HTTP/1.1\r\nHost: " + hostHeader +
           "\r\nAccept: text/xml\r\nConnection: close\r\n\r\n";
}

// Whether the bytes read so far end the reading: a whole status line, or too many bytes.
bool HoldsStatusLine(const std::string& reply) {
    return reply.find("\r\n") != std::string::npos || reply.size() >= kLongestStatusLine;
}

// Why a read that waited `wait` in vain ends the GET: "receive timed out: no reply within
// 2000 ms", or "... no whole status line ..." when some bytes had come.
std::string ReceiveTimedOut(const std::string& reply, std::chrono::milliseconds wait) {
    return std::string("receive timed out: ") +
           (reply.empty() ? "no reply" : "no whole status line") + " within " +
           std::to_string(wait.count()) + " ms";
}

// The outcome's status line, status code and error from what was read.
void TakeStatusLine(const std::string& reply, GetOutcome& outcome) {
    const std::size_t end = reply.find("\r\n");
    // With no line end found, end is npos and min takes the whole reply. For "HTTP/1.1 200 OK\r\n"
    // end is 15, which drops the line end.
    outcome.statusLine = reply.substr(0, std::min(end, reply.size()));
    // "HTTP/1.1 200 OK": the code is the second word.
    if (outcome.statusLine.compare(0, 5, "HTTP/") == 0) {
        const std::size_t space = outcome.statusLine.find(' ');
        if (space != std::string::npos) {
            // In "HTTP/1.1 200 OK" the space is at 8, so atoi starts at 9 and stops after 200. A
            // word that is no number gives 0, which the test below turns into an error.
            outcome.status = std::atoi(outcome.statusLine.c_str() + space + 1);
        }
    }
    if (outcome.status == 0) {
        outcome.error = reply.empty() ? "closed without a reply" : "no HTTP status line";
    }
}

}  // namespace

// Sends the bytes in as many pieces as the socket takes, with a fresh wait before each piece.
ProbeStream::Sent SocketStream::SendAll(const std::string& bytes, std::chrono::milliseconds wait,
                                        std::string& error) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        if (!socket_.WaitUntilReady(true, wait)) {
            return Sent::kTimedOut;
        }
        const std::ptrdiff_t count = socket_.Send(bytes.data() + sent, bytes.size() - sent, error);
        if (count == ProbeSocket::kFailed) {
            return Sent::kFailed;
        }
        // A result that is neither progress nor kFailed adds nothing, and the loop waits and tries
        // the same bytes again.
        sent += count > 0 ? static_cast<std::size_t>(count) : 0;
    }
    return Sent::kAll;
}

// Returns the byte count, 0 when the peer has closed, or a negative kTimedOut or kFailed. A
// kTryAgain from the socket stays inside the loop and starts a full new wait.
std::ptrdiff_t SocketStream::WaitAndReceive(char* buffer, std::size_t size,
                                            std::chrono::milliseconds wait, std::string& error) {
    for (;;) {
        if (!socket_.WaitUntilReady(false, wait)) {
            return kTimedOut;
        }
        const std::ptrdiff_t count = socket_.Receive(buffer, size, error);
        if (count != ProbeSocket::kTryAgain) {
            return count == ProbeSocket::kFailed ? kFailed : count;
        }
    }
}

GetOutcome Get(ProbeStream& stream, const std::string& target, const std::string& hostHeader,
               std::chrono::milliseconds wait) {
    GetOutcome outcome;
    const ProbeClock::time_point start = ProbeClock::now();
    std::string error;
    const ProbeStream::Sent sent = stream.SendAll(ProbeRequest(target, hostHeader), wait, error);
    if (sent != ProbeStream::Sent::kAll) {
        outcome.ms = MillisecondsSince(start);
        outcome.error = sent == ProbeStream::Sent::kTimedOut
                            ? "send timed out after " + std::to_string(wait.count()) + " ms"
                            : "send failed: " + error;
        return outcome;
    }
    std::string reply;
    // A status line may arrive split, as "HTTP/1.1 2" and then "00 OK\r\n", so the pieces are
    // collected. At most 1023 bytes are held when another read of 512 starts, so the reply ends at
    // 1535 bytes or fewer.
    while (!HoldsStatusLine(reply)) {
        char buffer[512];
        const std::ptrdiff_t count = stream.WaitAndReceive(buffer, sizeof buffer, wait, error);
        // The peer has closed: what has come so far is still parsed, so a status line without its
        // line end counts.
        if (count == 0) {
            break;
        }
        if (count < 0) {
            outcome.ms = MillisecondsSince(start);
            outcome.error = count == ProbeStream::kTimedOut ? ReceiveTimedOut(reply, wait)
                                                            : "receive failed: " + error;
            return outcome;
        }
        reply.append(buffer, static_cast<std::size_t>(count));
    }
    outcome.ms = MillisecondsSince(start);
    TakeStatusLine(reply, outcome);
    return outcome;
}

Resolution Resolve(const std::string& host, std::uint16_t port) {
    StartSockets();
    Resolution resolution;
    const ProbeClock::time_point start = ProbeClock::now();
    AddressList found;
    // A numeric address is tried first, so it needs no name service. EAI_NONAME means the text is
    // no such address and leads to the real lookup; the measured time covers both.
    int result = Lookup(host, port, AI_NUMERICHOST, found);
    if (result == EAI_NONAME) {
        result = Lookup(host, port, 0, found);
    }
    resolution.ms = MillisecondsSince(start);
    if (result != 0 || found.list == nullptr) {
        resolution.error = result != 0 ? LookupErrorText(result) : "no address";
        return resolution;
    }
    resolution.resolved = true;
    // The first address is copied out because the list is freed on return; further addresses are
    // not used.
    std::memcpy(&resolution.socketAddress, found.list->ai_addr, found.list->ai_addrlen);
    resolution.socketAddressLength = static_cast<socklen_t>(found.list->ai_addrlen);
    resolution.address = AddressText(*reinterpret_cast<const sockaddr_in*>(found.list->ai_addr));
    return resolution;
}

}  // namespace emrclient::cli
