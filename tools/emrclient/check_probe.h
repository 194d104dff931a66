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

namespace emrclient::cli {

struct Endpoint {
    // In the library's code page, as the library gets it.
    std::string host;
    std::uint16_t port;
};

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
    std::vector<ServiceProbe> services;
    bool servesEverything = false;
};

// The endpoint, then each standby server.
std::vector<ServerProbe> ProbeServers(const Endpoint& endpoint, const CheckSettings& settings);

// The first server that serves every record service, or null.
const ServerProbe* Serving(const std::vector<ServerProbe>& probes);

}  // namespace emrclient::cli
