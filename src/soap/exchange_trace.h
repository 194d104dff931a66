// SPDX-License-Identifier: Apache-2.0
// The call log's view of one exchange: times each connection attempt and notes what was sent
// and received into the active call trace (soap/call_trace.h). When no trace is active every
// member does nothing beyond what the exchange does anyway. Recording never throws and never
// changes what the exchange does: a note that finds no memory is left out.
#pragma once

#include "platform/wide_string.h"
#include "soap/call_trace.h"
#include "soap/connection.h"
#include "soap/soap_protocol.h"

namespace emrclient {

class ExchangeTrace {
  public:
    ExchangeTrace(const SoapProtocol& protocol, const WideString& method) noexcept;
    // Notes the exchange's whole time, however it ends.
    ~ExchangeTrace();
    ExchangeTrace(const ExchangeTrace&) = delete;
    ExchangeTrace& operator=(const ExchangeTrace&) = delete;

    // connection.Open(protocol), recorded as an attempt on the endpoint or a standby server.
    bool Open(Connection& connection, const SoapProtocol& protocol, bool standby);
    // The request went out whole.
    void Sent(const RequestBuffers& buffers) noexcept;
    // Where the reply is to be traced; null when nothing records.
    ReplyTrace* Reply() noexcept { return call_ != nullptr ? &call_->reply : nullptr; }

  private:
    ServiceCallTrace* call_ = nullptr;
    TraceClock::time_point start_;
};

}  // namespace emrclient
