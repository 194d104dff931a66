// SPDX-License-Identifier: Apache-2.0
#include "soap/exchange_trace.h"

namespace emrclient {

ExchangeTrace::ExchangeTrace(const SoapProtocol& protocol, const WideString& method) noexcept {
    CallTrace* trace = ActiveCallTrace();
    if (trace == nullptr) {
        return;
    }
    start_ = TraceClock::now();
    try {
        ServiceCallTrace call;
        call.path = protocol.GetPath();
        call.method = method;
        trace->calls.push_back(std::move(call));
        call_ = &trace->calls.back();
    } catch (...) {
        call_ = nullptr;
    }
}

ExchangeTrace::~ExchangeTrace() {
    if (call_ != nullptr) {
        call_->ms = MillisecondsBetween(start_, TraceClock::now());
    }
}

bool ExchangeTrace::Open(Connection& connection, const SoapProtocol& protocol, bool standby) {
    ConnectAttempt* attempt = nullptr;
    if (call_ != nullptr) {
        try {
            ConnectAttempt noted;
            noted.host = protocol.GetHost();
            noted.port = protocol.GetPort();
            noted.standby = standby;
            call_->attempts.push_back(std::move(noted));
            attempt = &call_->attempts.back();
        } catch (...) {
            attempt = nullptr;
        }
    }
    if (attempt == nullptr) {
        return connection.Open(protocol);
    }
    const TraceClock::time_point start = TraceClock::now();
    const bool connected = connection.Open(protocol, attempt);
    attempt->ms = MillisecondsBetween(start, TraceClock::now());
    call_->standbyUsed = call_->standbyUsed || (connected && standby);
    return connected;
}

void ExchangeTrace::Sent(const RequestBuffers& buffers) noexcept {
    if (call_ == nullptr) {
        return;
    }
    for (const iovec& buffer : buffers) {
        call_->sent += buffer.iov_len;
    }
    call_->sentAt = TraceClock::now();
}

}  // namespace emrclient
