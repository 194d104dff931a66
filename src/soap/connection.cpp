// SPDX-License-Identifier: Apache-2.0
#include "soap/connection.h"

#include <ace/INET_Addr.h>

#include <algorithm>
#include <cerrno>

#include "platform/environment_settings.h"
#include "platform/settings.h"
#include "platform/tcp_calls.h"
#include "soap/traced_byte_source.h"

namespace emrclient {

namespace {

using Clock = std::chrono::steady_clock;

// What is left of the deadline's time in whole milliseconds, rounded up so that a wait never
// ends before the deadline; nothing when it has passed.
std::optional<std::chrono::milliseconds> TimeLeft(Clock::time_point deadline) {
    // Read once, so that the difference below is surely positive: 0.2 ms left gives 1 ms, never a
    // wait of 0.
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
        return std::nullopt;
    }
    return std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
}

// The shorter of a wait and what is left of the deadline.
std::optional<std::chrono::milliseconds> Shorter(std::optional<std::chrono::milliseconds> wait,
                                                 std::chrono::milliseconds left) {
    // Without a wait of its own the deadline alone is the bound: none and 400 ms give 400 ms, 300
    // ms and 400 ms give 300 ms.
    return wait ? std::min(*wait, left) : left;
}

// Borrows the socket, which must stay open while this reads. The timeout bounds a single wait, the
// deadline all reads together.
class StreamSource final : public ByteSource {
  public:
    StreamSource(ACE_HANDLE socket, std::optional<std::chrono::milliseconds> timeout,
                 CallDeadline deadline)
        : socket_(socket), timeout_(timeout), deadline_(deadline) {}

    std::ptrdiff_t Read(char* buffer, std::size_t capacity) override {
        for (;;) {
            // Worked out anew on each pass: after an interrupted wait the timeout starts again in
            // full, but the deadline does not move, so repeated signals cannot stretch a read past
            // it.
            std::optional<std::chrono::milliseconds> wait = timeout_;
            if (deadline_) {
                const std::optional<std::chrono::milliseconds> left = TimeLeft(*deadline_);
                if (!left) {
                    errno = ETIME;
                    return -1;
                }
                wait = Shorter(wait, *left);
            }
            // Kept in a local because ReceiveSome takes its address. With neither a timeout nor a
            // deadline the pointer is null and the read waits without limit.
            const std::optional<ACE_Time_Value> aceWait =
                wait ? std::optional<ACE_Time_Value>(AceTimeout(*wait)) : std::nullopt;
            const std::ptrdiff_t count =
                platform::ReceiveSome(socket_, buffer, capacity, aceWait ? &*aceWait : nullptr);
            // A signal that interrupts the wait is no failure of the connection.
            if (count < 0 && errno == EINTR) {
                continue;
            }
            return count;
        }
    }

  private:
    ACE_HANDLE socket_;
    std::optional<std::chrono::milliseconds> timeout_;
    CallDeadline deadline_;
};

}  // namespace

CallDeadline CallDeadlineFromNow() {
    const std::optional<std::chrono::milliseconds> timeout = platform::CallTimeout();
    if (!timeout) {
        return std::nullopt;
    }
    // A fixed moment rather than a duration, so that connecting and every later read draw on the
    // same time.
    return Clock::now() + *timeout;
}

// Splits the count into seconds and microseconds: 2500 ms gives 2 s and 500,000 us.
ACE_Time_Value AceTimeout(std::chrono::milliseconds timeout) {
    const auto count = static_cast<long long>(timeout.count());
    return ACE_Time_Value(static_cast<time_t>(count / 1000),
                          static_cast<suseconds_t>(count % 1000 * 1000));
}

bool Connection::Open(const SoapProtocol& protocol, ConnectAttempt* attempt) {
    // A handle still open from an earlier attempt would be lost when set_handle overwrites it
    // below.
    Close();
    // Checked before the cast to u_short, which would turn 65536 into port 0.
    if (protocol.GetPort() < 0 || protocol.GetPort() > 65535) {
        if (attempt != nullptr) {
            attempt->portOutOfRange = true;
        }
        return false;
    }
    ACE_INET_Addr address;
    // When the lookup fails, the attempt's resolved stays false and its error 0, which sets it
    // apart from a failed connect.
    if (address.set(static_cast<u_short>(protocol.GetPort()), protocol.GetHost().c_str(), 1) ==
        -1) {
        return false;
    }
    std::chrono::milliseconds wait = platform::ConnectTimeout();
    // Measured after the lookup, so the time that took is already deducted from the wait.
    if (deadline_) {
        const std::optional<std::chrono::milliseconds> left = TimeLeft(*deadline_);
        if (!left) {
            // No connect is tried with the time used up; the attempt is recorded as a timeout of a
            // resolved host.
            errno = ETIMEDOUT;
            if (attempt != nullptr) {
                attempt->resolved = true;
                attempt->error = ETIMEDOUT;
            }
            return false;
        }
        wait = std::min(wait, *left);
    }
    stream_.set_handle(platform::ConnectWithin(address, AceTimeout(wait)));
    const bool connected = stream_.get_handle() != ACE_INVALID_HANDLE;
    if (attempt != nullptr) {
        attempt->resolved = true;
        attempt->connected = connected;
        // errno still holds the reason ConnectWithin left; a call placed in between could replace
        // it.
        attempt->error = connected ? 0 : errno;
    }
    return connected;
}

bool Connection::SendAll(const RequestBuffers& buffers) {
    return platform::SendAll(stream_.get_handle(), buffers, kRequestBufferCount);
}

ReplyBytes Connection::ReceiveReply(ReplyTrace* trace) {
    StreamSource source(stream_.get_handle(), platform::ReceiveTimeout(), deadline_);
    if (trace != nullptr) {
        // Wraps the plain source for this one reply, so both paths read under the same timeout and
        // deadline.
        TracedByteSource traced(source, *trace);
        return emrclient::ReceiveReply(traced, platform::MaxReplyBytes(), trace->shape);
    }
    return emrclient::ReceiveReply(source, platform::MaxReplyBytes());
}

void Connection::Close() {
    // Makes a repeated Close harmless, and lets Open call it on a connection that was never
    // opened.
    if (stream_.get_handle() != ACE_INVALID_HANDLE) {
        stream_.close();
    }
}

}  // namespace emrclient
