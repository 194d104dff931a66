// SPDX-License-Identifier: Apache-2.0
#include "soap/exchange.h"

#include <string>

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

// Each standby server in turn, on the endpoint's port and path, with a request rebuilt so its
// Host line names the server being tried.
bool OpenStandby(SoapProtocol& protocol, const WideString& method, const ParamMap& params,
                 RequestBuffers& buffers, Connection& connection, ExchangeTrace& trace) {
    StandbyServerList servers;
    GetStandbyServers(servers);
    for (const WideString& server : servers) {
        protocol.SetServer(server, protocol.GetPath(), protocol.GetPort());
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
