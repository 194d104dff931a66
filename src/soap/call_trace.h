// SPDX-License-Identifier: Apache-2.0
// What the call log records of each web-service call of an export: the connection attempts in
// order, the bytes sent and received, the reply's framing and status line, and the times. The
// names and sizes of things, never their contents: no envelope, no parameter value, no reply
// text. exports/call_log.h makes the line; the exchange fills the trace.
//
// The export that writes a log line owns a CallTrace on its stack and hands a pointer to it
// down to every client it calls through; with the log off it hands down null, and nothing is
// recorded. A trace is only ever touched by the thread of the export that owns it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/tls_stream.h"
#include "platform/wide_string.h"

namespace emrclient {

using TraceClock = std::chrono::steady_clock;

// Milliseconds between two moments, to the microsecond.
inline double MillisecondsBetween(TraceClock::time_point from, TraceClock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// One connection attempt, to the endpoint or a standby server.
struct ConnectAttempt {
    // The host as the protocol object names it, and its port.
    std::string host;
    std::int32_t port = 0;
    bool standby = false;
    // The host name gave an address.
    bool resolved = false;
    bool connected = false;
    // Why it failed, when resolved and not connected: the system's error code.
    int error = 0;
    // A port outside 0 to 65535, tried with no address at all.
    bool portOutOfRange = false;
    // Not tried: the TLS policy setting holds a value it refuses.
    bool tlsRefused = false;
    // The handshake on a connected socket, for a server reached over TLS; a failed one makes
    // the attempt fail.
    std::optional<platform::TlsHandshakeFacts> tls;
    double ms = 0;
};

// How a reply's end was known, and its final status line. Held in fixed storage, so that the
// receive loop notes it without allocating and without throwing.
struct ReplyShape {
    enum class Framing { None, Length, Chunked, Closed };
    // None until the final header block is complete; Closed when it names neither chunked nor
    // a Content-Length, so the reply ends when the peer closes.
    Framing framing = Framing::None;
    // The final header block's status code (`StatusCode`), -1 when its status line has none.
    // The rest of the line is the server's text, which is not kept.
    int statusCode = -1;
};

// The reply as it came in: bytes, the moment of the first one, and its shape.
struct ReplyTrace {
    std::size_t received = 0;
    std::optional<TraceClock::time_point> firstByte;
    ReplyShape shape;
};

// One web-service call: one exchange.
struct ServiceCallTrace {
    WideString path;
    WideString method;
    std::vector<ConnectAttempt> attempts;
    bool standbyUsed = false;
    // The request's bytes, once all of them went out.
    std::size_t sent = 0;
    std::optional<TraceClock::time_point> sentAt;
    ReplyTrace reply;
    double ms = 0;
};

// Every web-service call of one export call, in order.
struct CallTrace {
    std::vector<ServiceCallTrace> calls;
};

}  // namespace emrclient
