// SPDX-License-Identifier: Apache-2.0
// What `emrclient check` finds on the network: for the endpoint and each standby server in the
// order the library tries them, each step of reaching it and each record service's answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check_settings.h"
#include "http_probe.h"
#include "platform/tls_stream.h"
#include "server_text.h"

namespace emrclient::cli {

struct Endpoint {
    // In the library's code page, as the library gets it.
    std::string host;
    std::uint16_t port;
    bool tls = false;
};

// The endpoint as the library reaches it: over TLS when "https://" was typed or the policy
// asks it of every server, and then a server text without a port means 443.
Endpoint EndpointFor(const std::string& host, const ServerText& server, settings::TlsPolicy policy);

struct ServiceProbe {
    std::string target;
    std::optional<ConnectOutcome> connect;
    GetOutcome get;
    bool served = false;
};

struct ServerProbe {
    std::string role;
    Endpoint endpoint;
    Resolution resolution;
    std::optional<ConnectOutcome> connect;
    // The handshake after the connect, over TLS.
    std::optional<platform::TlsHandshakeFacts> tls;
    std::vector<ServiceProbe> services;
    bool servesEverything = false;
};

// Whether the library's connect succeeds: the TCP connect and, over TLS, a verified handshake.
// The library turns to the next standby server only when it fails.
bool Connects(const ServerProbe& probe);

// The endpoint, then each standby server; none under a TLS policy that calls no server.
std::vector<ServerProbe> ProbeServers(const Endpoint& endpoint, const CheckSettings& settings);

// The first server that serves every record service, or null.
const ServerProbe* Serving(const std::vector<ServerProbe>& probes);

}  // namespace emrclient::cli
