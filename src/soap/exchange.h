// SPDX-License-Identifier: Apache-2.0
// One web-service call over TCP: connect (falling back to the standby servers), send, receive,
// close, read the reply.
#pragma once

#include "platform/wide_string.h"
#include "soap/call_trace.h"
#include "soap/param_map.h"
#include "soap/soap_protocol.h"

namespace emrclient {

// Has protocol build the request, connects to its host and port (each attempt
// bounded by platform::ConnectTimeout()) (trying the standby servers in turn if that fails, each on
// the same port and path), sends the request in one gathered write, reads the reply
// (settings::kReceiveTimeoutVariable bounds each read when set), closes the connection and has
// protocol read the reply into results. After a fall-back, protocol keeps the host of the last
// server tried. Throws CCommException messages::kConnectFailed when no server connects,
// messages::kSendFailed when the send fails, and what ReceiveReply, BuildRequest and
// ParseResponse throw. When trace is given (the call log is on), the exchange is recorded in
// it as one more call; whatever it records, the exchange does the same.
void Exchange(SoapProtocol& protocol, const WideString& method, const ParamMap& params,
              ResultList& results, CallTrace* trace = nullptr);

}  // namespace emrclient
