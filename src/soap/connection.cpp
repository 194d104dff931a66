// SPDX-License-Identifier: Apache-2.0
#include "soap/connection.h"

#include <ace/INET_Addr.h>

#include <algorithm>
#include <cerrno>

#include "platform/environment_settings.h"
#include "platform/library_start.h"
#include "platform/settings.h"
#include "platform/tcp_calls.h"
#include "soap/traced_byte_source.h"

namespace emrclient {

namespace {

using Clock = std::chrono::steady_clock;

// ACE's handle of a socket as the system's calls take it.
platform::TlsSocket NativeSocket(ACE_HANDLE handle) {
#ifdef _WIN32
    // ACE types a handle as a pointer on Windows, while a socket there is an integer, so the value
    // is reinterpreted rather than converted.
    return reinterpret_cast<platform::TlsSocket>(handle);
#else
    return handle;
#endif
}

// The TLS sessions the connections save go with the other objects kept across calls.
[[maybe_unused]] const bool tlsSessionsForgottenAtStop =
    (platform::RegisterStopHook(&platform::ForgetTlsSessions), true);

// What is left of the deadline's time in whole milliseconds, rounded up so that a wait never
// ends before the deadline; nothing when it has passed.
std::optional<std::chrono::milliseconds> TimeLeft(Clock::time_point deadline) {
    // One reading of the clock serves both the test and the subtraction, so the result is at least
    // 1 ms: 0.3 ms left gives 1, and a deadline reached exactly gives nothing.
    const Clock::time_point now = Clock::now();
    if (now >= deadline) {
        return std::nullopt;
    }
    return std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
}

// The shorter of a wait and what is left of the deadline.
std::optional<std::chrono::milliseconds> Shorter(std::optional<std::chrono::milliseconds> wait,
                                                 std::chrono::milliseconds left) {
    // An empty wait means no limit of its own, so what is left of the deadline then applies alone.
    return wait ? std::min(*wait, left) : left;
}

// Reads the reply from the TLS stream when there is one and from the plain socket otherwise. It
// borrows both, so the Connection must keep them open while it is in use.
class StreamSource final : public ByteSource {
  public:
    StreamSource(ACE_HANDLE socket, platform::TlsStream* tls,
                 std::optional<std::chrono::milliseconds> timeout, CallDeadline deadline)
        : socket_(socket), tls_(tls), timeout_(timeout), deadline_(deadline) {}

    std::ptrdiff_t Read(char* buffer, std::size_t capacity) override {
        for (;;) {
            // Worked out anew on every pass: after an interrupted wait the receive timeout starts
            // afresh, but the time left to the deadline keeps shrinking, so signals cannot stretch
            // the call past it.
            std::optional<std::chrono::milliseconds> wait = timeout_;
            if (deadline_) {
                const std::optional<std::chrono::milliseconds> left = TimeLeft(*deadline_);
                if (!left) {
                    // A deadline already passed fails without touching the socket, even if bytes
                    // are waiting there; errno tells the caller that time ran out.
                    errno = ETIME;
                    return -1;
                }
                wait = Shorter(wait, *left);
            }
            const std::ptrdiff_t count = tls_ != nullptr ? tls_->ReceiveSome(buffer, capacity, wait)
                                                         : ReceivePlain(buffer, capacity, wait);
            // A signal that interrupts the wait is no failure of the connection.
            if (count < 0 && errno == EINTR) {
                continue;
            }
            return count;
        }
    }

  private:
    std::ptrdiff_t ReceivePlain(char* buffer, std::size_t capacity,
                                std::optional<std::chrono::milliseconds> wait) {
        // No timeout and no deadline: the null bound lets the receive wait without limit.
        if (!wait) {
            return platform::ReceiveSome(socket_, buffer, capacity, nullptr);
        }
        const ACE_Time_Value bound = AceTimeout(*wait);
        return platform::ReceiveSome(socket_, buffer, capacity, &bound);
    }

    ACE_HANDLE socket_;
    platform::TlsStream* tls_;
    std::optional<std::chrono::milliseconds> timeout_;
    CallDeadline deadline_;
};

}  // namespace

// Fixes the end of a call as a moment, not a duration, so that every step measured against it
// draws on the same time. Without a configured timeout there is no deadline.
CallDeadline CallDeadlineFromNow() {
    const std::optional<std::chrono::milliseconds> timeout = platform::CallTimeout();
    if (!timeout) {
        return std::nullopt;
    }
    return Clock::now() + *timeout;
}

ACE_Time_Value AceTimeout(std::chrono::milliseconds timeout) {
    const auto count = static_cast<long long>(timeout.count());
    // Splits into seconds and microseconds: 2500 ms gives 2 s and 500 * 1000 = 500000 µs.
    return ACE_Time_Value(static_cast<time_t>(count / 1000),
                          static_cast<suseconds_t>(count % 1000 * 1000));
}

// Checks the transport and port before the name is looked up, then connects, and for TLS shakes
// hands. Where an attempt is given, it records how far this came; a name that does not resolve
// leaves resolved false.
bool Connection::Open(const SoapProtocol& protocol, ConnectAttempt* attempt) {
    // Drops an earlier connection first, so the object can be opened again, for instance for a
    // standby server.
    Close();
    if (protocol.GetTransport() == SoapProtocol::Transport::Refused) {
        if (attempt != nullptr) {
            attempt->tlsRefused = true;
        }
        return false;
    }
    // Must come before the cast to u_short below, which would wrap: 65536 would become port 0 and
    // -1 port 65535.
    if (protocol.GetPort() < 0 || protocol.GetPort() > 65535) {
        if (attempt != nullptr) {
            attempt->portOutOfRange = true;
        }
        return false;
    }
    ACE_INET_Addr address;
    if (address.set(static_cast<u_short>(protocol.GetPort()), protocol.GetHost().c_str(), 1) ==
        -1) {
        return false;
    }
    std::chrono::milliseconds wait = platform::ConnectTimeout();
    if (deadline_) {
        // Measured after the name lookup, so the time that took counts against the call. With
        // nothing left, the attempt is recorded as timed out although no connection was tried.
        const std::optional<std::chrono::milliseconds> left = TimeLeft(*deadline_);
        if (!left) {
            errno = ETIMEDOUT;
            if (attempt != nullptr) {
                attempt->resolved = true;
                attempt->error = ETIMEDOUT;
            }
            return false;
        }
        wait = std::min(wait, *left);
    }
    // Taken before connecting, so that connect and handshake share one wait: of 10 s, a connect
    // that takes 4 leaves 6 for the handshake.
    const Clock::time_point handshakeDeadline = Clock::now() + wait;
    stream_.set_handle(platform::ConnectWithin(address, AceTimeout(wait)));
    const bool connected = stream_.get_handle() != ACE_INVALID_HANDLE;
    if (attempt != nullptr) {
        attempt->resolved = true;
        attempt->connected = connected;
        // errno still belongs to the connect here; a call that may change it must not be put in
        // between.
        attempt->error = connected ? 0 : errno;
    }
    if (connected && protocol.GetTransport() == SoapProtocol::Transport::Tls) {
        return StartTls(protocol, handshakeDeadline, attempt);
    }
    return connected;
}

bool Connection::StartTls(const SoapProtocol& protocol, Clock::time_point deadline,
                          ConnectAttempt* attempt) {
    platform::TlsHandshakeFacts facts;
    tls_ = platform::TlsStream::Handshake(NativeSocket(stream_.get_handle()), protocol.GetHost(),
                                          static_cast<std::uint16_t>(protocol.GetPort()),
                                          platform::TlsSettingsNow(), deadline, facts);
    const bool verified = tls_ != nullptr;
    if (attempt != nullptr) {
        // Replaces the true that Open noted for the socket: over TLS an attempt counts as
        // connected when the handshake succeeded too. The details of a failure are in the facts,
        // not in error.
        attempt->connected = verified;
        attempt->tls = std::move(facts);
    }
    if (!verified) {
        // Without this the socket would stay open after a failed handshake, and SendAll, finding
        // no TLS stream, would write the request to it in plain text.
        Close();
    }
    return verified;
}

bool Connection::SendAll(const RequestBuffers& buffers) {
    if (tls_) {
        // One buffer, so that the request goes out in as few records as it fits in.
        std::string request;
        for (const iovec& buffer : buffers) {
            request.append(static_cast<const char*>(buffer.iov_base), buffer.iov_len);
        }
        return tls_->SendAll(request.data(), request.size());
    }
    return platform::SendAll(stream_.get_handle(), buffers, kRequestBufferCount);
}

ReplyBytes Connection::ReceiveReply(ReplyTrace* trace) {
    // The source and its tracing wrapper live on this stack frame, for one reply. The receive
    // timeout bounds single waits, while the deadline bounds them all together.
    StreamSource source(stream_.get_handle(), tls_.get(), platform::ReceiveTimeout(), deadline_);
    if (trace != nullptr) {
        TracedByteSource traced(source, *trace);
        return emrclient::ReceiveReply(traced, platform::MaxReplyBytes(), trace->shape);
    }
    return emrclient::ReceiveReply(source, platform::MaxReplyBytes());
}

void Connection::Close() {
    // The TLS stream goes before the socket it was set up on. Both steps do nothing when there is
    // nothing to release, so Close may be called repeatedly or before any Open.
    tls_.reset();
    if (stream_.get_handle() != ACE_INVALID_HANDLE) {
        // The socket alone: ACE's stream shuts its writing side down first on Windows, one more
        // system call for nothing once the reply is read (a close still sends what is queued).
        stream_.ACE_SOCK::close();
    }
}

}  // namespace emrclient
