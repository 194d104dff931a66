// SPDX-License-Identifier: Apache-2.0
// The parts of the probe that do not depend on the system's sockets.
#include <algorithm>
#include <cstdlib>

#include "http_probe.h"

namespace emrclient::cli {

std::string ProbeRequest(const std::string& target, const std::string& hostHeader) {
    return "GET " + target + " HTTP/1.1\r\nHost: " + hostHeader +
           "\r\nAccept: text/xml\r\nConnection: close\r\n\r\n";
}

bool HoldsStatusLine(const std::string& reply) {
    return reply.find("\r\n") != std::string::npos || reply.size() >= kLongestStatusLine;
}

std::string ReceiveTimedOut(const std::string& reply, std::chrono::milliseconds wait) {
    return std::string("receive timed out: ") +
           (reply.empty() ? "no reply" : "no whole status line") + " within " +
           std::to_string(wait.count()) + " ms";
}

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

}  // namespace emrclient::cli
