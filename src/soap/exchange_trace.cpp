// SPDX-License-Identifier: Apache-2.0
#include "soap/exchange_trace.h"

#include <utility>

namespace emrclient {

// Adds one ServiceCallTrace to the call log's trace and fills it in through call_ until
// destruction. A null call_ turns recording off for the members that run later. Attempts come in
// begin/end pairs sharing one start time, so each must end before the next begins.
ExchangeTrace::ExchangeTrace(CallTrace* trace, const SoapProtocol& protocol,
                             const WideString& method) noexcept {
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
        // Later members then behave as if no trace had been given.
        call_ = nullptr;
    }
}

ExchangeTrace::~ExchangeTrace() {
    if (call_ != nullptr) {
        call_->ms = MillisecondsBetween(start_, TraceClock::now());
    }
}

ConnectAttempt* ExchangeTrace::BeginAttempt(const SoapProtocol& protocol, bool standby) noexcept {
    if (call_ == nullptr) {
        return nullptr;
    }
    try {
        ConnectAttempt noted;
        noted.host = protocol.GetHost();
        noted.port = protocol.GetPort();
        noted.standby = standby;
        call_->attempts.push_back(std::move(noted));
    } catch (...) {
        return nullptr;
    }
    // Started after the note is stored, so ms leaves out the copying.
    attemptStart_ = TraceClock::now();
    return &call_->attempts.back();
}

void ExchangeTrace::EndAttempt(ConnectAttempt* attempt, bool connected) noexcept {
    if (attempt == nullptr) {
        return;
    }
    attempt->ms = MillisecondsBetween(attemptStart_, TraceClock::now());
    // Stays set once a standby has connected; a failed standby attempt leaves it as it was.
    call_->standbyUsed = call_->standbyUsed || (connected && attempt->standby);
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
