// SPDX-License-Identifier: Apache-2.0
#include "check_probe.h"

#include "platform/record_service_paths.h"
#include "tls_probe.h"

namespace emrclient::cli {

namespace {

// How long a GET waits for its status line when no receive time-out is set: the library
// itself would wait for ever, a check must end.
constexpr std::chrono::seconds kStatusLineWait{30};

constexpr std::uint16_t kHttpPort = 80;
constexpr std::uint16_t kHttpsPort = settings::kHttpsPort;

// The description of a service: the wsdl parameter added to its URL, whose query already
// names the handler.
std::string DescriptionTarget(const std::string& path) {
    return path + (path.find('?') == std::string::npos ? "?wsdl" : "&wsdl");
}

// A standby server as the library's exchange reaches it: by its own scheme (any scheme over TLS
// under the policy for every server), or as the endpoint is when it names none; on the
// endpoint's port when reached as the endpoint is, else on its transport's default port.
Endpoint StandbyFor(const settings::StandbyEntry<char>& entry, const Endpoint& endpoint,
                    settings::TlsPolicy policy) {
    const bool tls = entry.scheme == settings::StandbyScheme::None
                         ? endpoint.tls
                         : entry.scheme == settings::StandbyScheme::Https ||
                               policy == settings::TlsPolicy::Everywhere;
    return {entry.host, tls == endpoint.tls ? endpoint.port : tls ? kHttpsPort : kHttpPort, tls};
}

// One connection. The TLS stream is declared after the socket so that it ends first: its
// close_notify goes out on the socket.
struct Connection {
    ProbeSocket socket;
    std::optional<TlsOutcome> tls;
};

// The library's connect: the TCP connect, then over TLS the handshake, both within one connect
// time-out. The TCP connect's outcome; connection.tls has the handshake's.
ConnectOutcome Open(Connection& connection, const ServerProbe& probe,
                    const CheckSettings& settings) {
    const ProbeClock::time_point deadline = ProbeClock::now() + settings.connectTimeout;
    ConnectOutcome connected = connection.socket.Connect(probe.resolution, settings.connectTimeout);
    if (connected.connected && probe.endpoint.tls) {
        connection.tls = Handshake(connection.socket, probe.endpoint.host, probe.endpoint.port,
                                   settings.tls, deadline);
    }
    return connected;
}

GetOutcome GetOn(Connection& connection, const std::string& target, const std::string& hostHeader,
                 std::chrono::milliseconds wait) {
    if (connection.tls) {
        TlsProbeStream stream(*connection.tls->stream);
        return Get(stream, target, hostHeader, wait);
    }
    SocketStream stream(connection.socket);
    return Get(stream, target, hostHeader, wait);
}

// One record service's description on a connection of its own, over TLS a resumed session.
ServiceProbe ProbeService(const char* path, const ServerProbe& probe,
                          const CheckSettings& settings) {
    ServiceProbe service{DescriptionTarget(path), {}, {}, false};
    Connection connection;
    const ConnectOutcome connected = Open(connection, probe, settings);
    if (!connected.connected) {
        service.connect = connected;
    } else if (connection.tls && !connection.tls->stream) {
        service.get.error = "TLS " + TlsVerdict(connection.tls->facts);
        service.get.ms = HandshakeMilliseconds(connection.tls->facts);
    } else {
        const std::string hostHeader =
            probe.endpoint.host + ":" + std::to_string(probe.endpoint.port);
        service.get = GetOn(connection, service.target, hostHeader,
                            settings.receiveTimeout.value_or(kStatusLineWait));
        service.served = service.get.status >= 200 && service.get.status < 300;
    }
    return service;
}

ServerProbe ProbeServer(const std::string& role, const Endpoint& endpoint,
                        const CheckSettings& settings) {
    ServerProbe probe{role, endpoint, Resolve(endpoint.host, endpoint.port), {}, {}, {}, false};
    if (!probe.resolution.resolved) {
        return probe;
    }
    {
        Connection connection;
        probe.connect = Open(connection, probe, settings);
        if (connection.tls) {
            probe.tls = connection.tls->facts;
        }
    }
    if (!Connects(probe)) {
        return probe;
    }
    probe.servesEverything = true;
    for (const char* path : settings::kRecordServicePaths) {
        probe.services.push_back(ProbeService(path, probe, settings));
        probe.servesEverything = probe.servesEverything && probe.services.back().served;
    }
    return probe;
}

}  // namespace

Endpoint EndpointFor(const std::string& host, const ServerText& server,
                     settings::TlsPolicy policy) {
    const bool tls = server.tls || policy == settings::TlsPolicy::Everywhere;
    return {host, server.portGiven ? server.port : tls ? kHttpsPort : kHttpPort, tls};
}

bool Connects(const ServerProbe& probe) {
    return probe.connect && probe.connect->connected &&
           (!probe.tls || probe.tls->failure == platform::TlsFailure::None);
}

std::vector<ServerProbe> ProbeServers(const Endpoint& endpoint, const CheckSettings& settings) {
    std::vector<ServerProbe> probes;
    if (settings.tlsPolicy == settings::TlsPolicy::Invalid) {
        return probes;
    }
    probes.push_back(ProbeServer("endpoint", endpoint, settings));
    int number = 0;
    for (const settings::StandbyEntry<char>& standby : settings.standbyServers) {
        probes.push_back(ProbeServer("standby " + std::to_string(++number),
                                     StandbyFor(standby, endpoint, settings.tlsPolicy), settings));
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
