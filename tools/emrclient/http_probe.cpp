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
    hints.ai_flags = flags | ServiceLookupFlags();
    return ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found.list);
}

// A status line longer than this is no HTTP reply worth reading on.
constexpr std::size_t kLongestStatusLine = 1024;

std::string ProbeRequest(const std::string& target, const std::string& hostHeader) {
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
    outcome.statusLine = reply.substr(0, std::min(end, reply.size()));
    // "HTTP/1.1 200 OK": the code is the second word.
    if (outcome.statusLine.compare(0, 5, "HTTP/") == 0) {
        const std::size_t space = outcome.statusLine.find(' ');
        if (space != std::string::npos) {
            outcome.status = std::atoi(outcome.statusLine.c_str() + space + 1);
        }
    }
    if (outcome.status == 0) {
        outcome.error = reply.empty() ? "closed without a reply" : "no HTTP status line";
    }
}

}  // namespace

GetOutcome Get(ProbeSocket& socket, const std::string& target, const std::string& hostHeader,
               std::chrono::milliseconds wait) {
    GetOutcome outcome;
    const std::string request = ProbeRequest(target, hostHeader);
    const ProbeClock::time_point start = ProbeClock::now();
    std::string error;
    std::size_t sent = 0;
    while (sent < request.size()) {
        if (!socket.WaitUntilReady(true, wait)) {
            outcome.ms = MillisecondsSince(start);
            outcome.error = "send timed out after " + std::to_string(wait.count()) + " ms";
            return outcome;
        }
        const std::ptrdiff_t count =
            socket.Send(request.data() + sent, request.size() - sent, error);
        if (count == ProbeSocket::kFailed) {
            outcome.error = "send failed: " + error;
            return outcome;
        }
        sent += count > 0 ? static_cast<std::size_t>(count) : 0;
    }
    std::string reply;
    while (!HoldsStatusLine(reply)) {
        if (!socket.WaitUntilReady(false, wait)) {
            outcome.ms = MillisecondsSince(start);
            outcome.error = ReceiveTimedOut(reply, wait);
            return outcome;
        }
        char buffer[512];
        const std::ptrdiff_t count = socket.Receive(buffer, sizeof buffer, error);
        if (count == 0) {
            break;
        }
        if (count == ProbeSocket::kFailed) {
            outcome.error = "receive failed: " + error;
            return outcome;
        }
        if (count > 0) {
            reply.append(buffer, static_cast<std::size_t>(count));
        }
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
    std::memcpy(&resolution.socketAddress, found.list->ai_addr, found.list->ai_addrlen);
    resolution.socketAddressLength = static_cast<socklen_t>(found.list->ai_addrlen);
    resolution.address = AddressText(*reinterpret_cast<const sockaddr_in*>(found.list->ai_addr));
    return resolution;
}

}  // namespace emrclient::cli
