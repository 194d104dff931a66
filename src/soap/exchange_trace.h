// SPDX-License-Identifier: Apache-2.0
// The call log's view of one exchange: notes each connection attempt, what was sent and the
// reply's trace into the call trace the export handed down (soap/call_trace.h). It records what
// the exchange tells it and performs none of the exchange's work. Made over a null trace (the
// log is off) every member does nothing. Recording never throws and never changes what the
// exchange does: a note that finds no memory is left out.
//
//   ConnectAttempt* attempt = trace.BeginAttempt(protocol, standby);
//   trace.EndAttempt(attempt, connection.Open(protocol, attempt));
#pragma once

#include "platform/wide_string.h"
#include "soap/call_trace.h"
#include "soap/soap_protocol.h"

namespace emrclient {

class ExchangeTrace {
  public:
    ExchangeTrace(CallTrace* trace, const SoapProtocol& protocol,
                  const WideString& method) noexcept;
    // Notes the exchange's whole time, however it ends.
    ~ExchangeTrace();
    ExchangeTrace(const ExchangeTrace&) = delete;
    ExchangeTrace& operator=(const ExchangeTrace&) = delete;

    // A new attempt on the host and port protocol names, timed from now, for the connection to
    // fill in; null when nothing records.
    ConnectAttempt* BeginAttempt(const SoapProtocol& protocol, bool standby) noexcept;
    // The attempt BeginAttempt gave has ended.
    void EndAttempt(ConnectAttempt* attempt, bool connected) noexcept;
    // The request went out whole.
    void Sent(const RequestBuffers& buffers) noexcept;
    // Where the reply is to be traced; null when nothing records.
    ReplyTrace* Reply() noexcept { return call_ != nullptr ? &call_->reply : nullptr; }

  private:
    ServiceCallTrace* call_ = nullptr;
    TraceClock::time_point start_;
    TraceClock::time_point attemptStart_;
};

}  // namespace emrclient
