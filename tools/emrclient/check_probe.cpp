// SPDX-License-Identifier: Apache-2.0
#include "check_probe.h"

#include "platform/record_service_paths.h"

namespace emrclient::cli {

namespace {

// How long a GET waits for its status line when no receive time-out is set: the library
// itself would wait for ever, a check must end.
constexpr std::chrono::seconds kStatusLineWait{30};

// The description of a service: the wsdl parameter added to its URL, whose query already
// names the handler.
std::string DescriptionTarget(const std::string& path) {
    return path + (path.find('?') == std::string::npos ? "?wsdl" : "&wsdl");
}

ServerProbe ProbeServer(const std::string& role, const Endpoint& endpoint,
                        const CheckSettings& settings) {
    ServerProbe probe{role, endpoint, Resolve(endpoint.host, endpoint.port), {}, {}, false};
    if (!probe.resolution.resolved) {
        return probe;
    }
    {
        ProbeSocket socket;
        probe.connect = socket.Connect(probe.resolution, settings.connectTimeout);
    }
    if (!probe.connect->connected) {
        return probe;
    }
    const std::string hostHeader = endpoint.host + ":" + std::to_string(endpoint.port);
    const std::chrono::milliseconds wait = settings.receiveTimeout.value_or(kStatusLineWait);
    probe.servesEverything = true;
    for (const char* path : settings::kRecordServicePaths) {
        ServiceProbe service{DescriptionTarget(path), {}, {}, false};
        ProbeSocket socket;
        ConnectOutcome connected = socket.Connect(probe.resolution, settings.connectTimeout);
        if (connected.connected) {
            SocketStream stream(socket);
            service.get = Get(stream, service.target, hostHeader, wait);
            service.served = service.get.status >= 200 && service.get.status < 300;
        } else {
            service.connect = connected;
        }
        probe.servesEverything = probe.servesEverything && service.served;
        probe.services.push_back(std::move(service));
    }
    return probe;
}

}  // namespace

std::vector<ServerProbe> ProbeServers(const Endpoint& endpoint, const CheckSettings& settings) {
    std::vector<ServerProbe> probes;
    probes.push_back(ProbeServer("endpoint", endpoint, settings));
    int number = 0;
    for (const std::string& standby : settings.standbyServers) {
        // A standby server is tried on the endpoint's port.
        probes.push_back(
            ProbeServer("standby " + std::to_string(++number), {standby, endpoint.port}, settings));
    }
    return probes;
}

const ServerProbe* Serving(const std::vector<ServerProbe>& probes) {
    for (const ServerProbe& probe : probes) {
        if (probe.servesEverything) {
            return &probe;
        }
    }
    return nullptr;
}

}  // namespace emrclient::cli
