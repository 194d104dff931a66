// SPDX-License-Identifier: Apache-2.0
#include "server_text.h"

#include <cctype>

#include "exit_status.h"

namespace emrclient::cli {

namespace {

constexpr char kHttp[] = "http://";
// sizeof counts the terminating zero, hence the - 1: seven characters.
constexpr std::size_t kHttpLength = sizeof kHttp - 1;

bool StartsWithHttp(const std::string& text) {
    if (text.size() < kHttpLength) {
        return false;
    }
    for (std::size_t i = 0; i < kHttpLength; ++i) {
        // Only the typed text is folded to lower case, so kHttp must stay in lower case. The cast
        // matters because tolower is undefined for negative char values.
        if (std::tolower(static_cast<unsigned char>(text[i])) != kHttp[i]) {
            return false;
        }
    }
    return true;
}

CliError Refused(const std::string& typed, const std::string& why) {
    return UsageError("--server " + typed + ": " + why);
}

}  // namespace

ServerText ParseServerText(const std::string& typed) {
    std::string text = StartsWithHttp(typed) ? typed.substr(kHttpLength) : typed;
    const std::size_t scheme = text.find("://");
    if (scheme != std::string::npos) {
        throw Refused(typed,
                      "the library speaks plain HTTP; give HOST[:PORT], or http://HOST[:PORT]");
    }
    if (!text.empty() && text[0] == '[') {
        throw Refused(typed,
                      "the library connects over IPv4 only and cannot reach an IPv6 address; "
                      "give an IPv4 address or a host name");
    }
    // A lone trailing slash counts as a path too, so "ward7/" is refused.
    const std::size_t slash = text.find('/');
    if (slash != std::string::npos) {
        throw Refused(typed, "a server takes no path (" + text.substr(slash) +
                                 "); the library adds each record service's path itself");
    }
    // A second colon can only mean an IPv6 address without brackets, such as "::1", since
    // HOST:PORT has one.
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos && text.find(':', colon + 1) != std::string::npos) {
        throw Refused(typed,
                      "the library connects over IPv4 only and cannot reach an IPv6 address; "
                      "give an IPv4 address or a host name");
    }
    // Without a colon, substr(0, npos) takes the whole text as the host and the port stays 80.
    ServerText server{text, text.substr(0, colon), 80};
    if (server.host.empty()) {
        throw UsageError("--server needs a host name or address");
    }
    if (colon != std::string::npos) {
        const std::string port = text.substr(colon + 1);
        unsigned long number = 0;
        for (char c : port) {
            // 65536 marks a bad port and sticks, because the <= 65535 test then fails for every
            // later character: "80a1" goes 8, 80, 65536, 65536. The largest value ever formed is
            // 655359, so a long run of digits cannot wrap round into the valid range.
            number = c >= '0' && c <= '9' && number <= 65535 ? number * 10 + (c - '0') : 65536;
        }
        // "ward7:" is refused here rather than read as port 80. Past this check the cast to 16
        // bits loses nothing.
        if (port.empty() || number == 0 || number > 65535) {
            throw Refused(typed, "the port must be a number from 1 to 65535");
        }
        server.port = static_cast<std::uint16_t>(number);
    }
    return server;
}

}  // namespace emrclient::cli
