// SPDX-License-Identifier: Apache-2.0
#include "server_text.h"

#include "exit_status.h"
#include "platform/tls_setting.h"

namespace emrclient::cli {

namespace {

// Builds the error for the caller to throw and quotes the argument as typed, scheme included, so
// the user recognises it.
CliError Refused(const std::string& typed, const std::string& why) {
    return UsageError("--server " + typed + ": " + why);
}

}  // namespace

ServerText ParseServerText(const std::string& typed) {
    const bool tls = settings::StartsWithScheme(typed, settings::kHttpsScheme);
    std::string text = tls ? typed.substr(settings::kHttpsScheme.size())
                       : settings::StartsWithScheme(typed, settings::kHttpScheme)
                           ? typed.substr(settings::kHttpScheme.size())
                           : typed;
    const std::size_t scheme = text.find("://");
    if (scheme != std::string::npos) {
        throw Refused(typed,
                      "the library speaks HTTP and HTTPS only; give HOST[:PORT], "
                      "http://HOST[:PORT] or https://HOST[:PORT]");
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
    const std::size_t colon = text.find(':');
    if (colon != std::string::npos && text.find(':', colon + 1) != std::string::npos) {
        throw Refused(typed,
                      "the library connects over IPv4 only and cannot reach an IPv6 address; "
                      "give an IPv4 address or a host name");
    }
    // Without a colon, substr(0, npos) takes the whole text as the host.
    ServerText server{tls ? typed.substr(0, settings::kHttpsScheme.size()) + text : text,
                      text.substr(0, colon),
                      tls ? std::uint16_t{settings::kHttpsPort} : std::uint16_t{80}, tls};
    if (server.host.empty()) {
        throw UsageError("--server needs a host name or address");
    }
    if (colon != std::string::npos) {
        const std::string port = text.substr(colon + 1);
        unsigned long number = 0;
        for (char c : port) {
            // 65536 marks a bad port and sticks, because no later digit is accepted once number
            // exceeds 65535. "80x1" goes 8, 80, 65536, 65536. Stopping there also keeps a long row
            // of digits from overflowing. Leading zeros pass: "0080" is 80.
            number = c >= '0' && c <= '9' && number <= 65535 ? number * 10 + (c - '0') : 65536;
        }
        if (port.empty() || number == 0 || number > 65535) {
            throw Refused(typed, "the port must be a number from 1 to 65535");
        }
        server.port = static_cast<std::uint16_t>(number);
        server.portGiven = true;
    }
    return server;
}

}  // namespace emrclient::cli
