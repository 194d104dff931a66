// SPDX-License-Identifier: Apache-2.0
#include "soap/exchange.h"

#include <string>

#include "platform/environment_settings.h"
#include "soap/comm_exception.h"
#include "soap/connection.h"
#include "soap/exchange_trace.h"
#include "soap/messages.h"
#include "soap/standby_servers.h"

namespace emrclient {

namespace {

// The request, built afresh into cleared buffers.
void BuildRequestInto(SoapProtocol& protocol, const WideString& method, const ParamMap& params,
                      RequestBuffers& buffers) {
    for (iovec& buffer : buffers) {
        buffer = iovec{};
    }
    protocol.BuildRequest(method, params, buffers);
}

// One attempt on the server protocol names, told to the trace.
bool TryServer(Connection& connection, const SoapProtocol& protocol, ExchangeTrace& trace,
               bool standby) {
    ConnectAttempt* attempt = trace.BeginAttempt(protocol, standby);
    const bool connected = connection.Open(protocol, attempt);
    trace.EndAttempt(attempt, connected);
    return connected;
}

using Transport = SoapProtocol::Transport;

// A standby server's transport: its own scheme's, or the endpoint's when it names none; TLS
// for every server when the policy asks it.
Transport StandbyTransport(const StandbyServer& server, Transport endpoint, bool tlsEverywhere) {
    if (endpoint == Transport::Refused || server.scheme == settings::StandbyScheme::None) {
        return endpoint;
    }
    if (server.scheme == settings::StandbyScheme::Https || tlsEverywhere) {
        return Transport::Tls;
    }
    return Transport::Plain;
}

// Each standby server in turn, on the endpoint's path, with a request rebuilt so its Host line
// names the server being tried. It takes the endpoint's port when it is reached as the endpoint
// is, and its own scheme's default port (80 or 443) when not.
bool OpenStandby(SoapProtocol& protocol, const WideString& method, const ParamMap& params,
                 RequestBuffers& buffers, Connection& connection, ExchangeTrace& trace) {
    StandbyServerList servers;
    GetStandbyServers(servers);
    const Transport endpointTransport = protocol.GetTransport();
    const std::int32_t endpointPort = protocol.GetPort();
    const bool tlsEverywhere = platform::TlsPolicySetting() == settings::TlsPolicy::Everywhere;
    for (const StandbyServer& server : servers) {
        const Transport transport = StandbyTransport(server, endpointTransport, tlsEverywhere);
        const std::int32_t port = transport == endpointTransport ? endpointPort
                                  : transport == Transport::Tls  ? settings::kHttpsPort
                                                                 : settings::kDefaultPort;
        protocol.SetServer(server.host, protocol.GetPath(), port);
        protocol.SetTransport(transport);
        BuildRequestInto(protocol, method, params, buffers);
        if (TryServer(connection, protocol, trace, true)) {
            return true;
        }
    }
    return false;
}

}  // namespace

void Exchange(SoapProtocol& protocol, const WideString& method, const ParamMap& params,
              ResultList& results, CallTrace* callTrace) {
    ExchangeTrace trace(callTrace, protocol, method);
    RequestBuffers buffers;
    BuildRequestInto(protocol, method, params, buffers);
    Connection connection(CallDeadlineFromNow());
    if (!TryServer(connection, protocol, trace, false) &&
        !OpenStandby(protocol, method, params, buffers, connection, trace)) {
        throw CCommException(messages::kConnectFailed);
    }
    if (!connection.SendAll(buffers)) {
        throw CCommException(messages::kSendFailed);
    }
    trace.Sent(buffers);
    const ReplyBytes reply = connection.ReceiveReply(trace.Reply());
    connection.Close();
    protocol.ParseResponse(reply.view(), method, results);
}

}  // namespace emrclient
