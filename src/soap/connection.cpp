#include "soap/connection.h"

#include <ace/INET_Addr.h>

#include <cerrno>

#include "platform/environment_settings.h"
#include "platform/settings.h"
#include "platform/tcp_calls.h"

namespace emrclient {

namespace {

class StreamSource final : public ByteSource {
  public:
    StreamSource(ACE_HANDLE socket, const ACE_Time_Value* timeout)
        : socket_(socket), timeout_(timeout) {}

    std::ptrdiff_t Read(char* buffer, std::size_t capacity) override {
        for (;;) {
            std::ptrdiff_t count = platform::ReceiveSome(socket_, buffer, capacity, timeout_);
            // A signal that interrupts the wait is no failure of the connection.
            if (count < 0 && errno == EINTR) {
                continue;
            }
            return count;
        }
    }

  private:
    ACE_HANDLE socket_;
    const ACE_Time_Value* timeout_;
};

// The opt-in bound on each read; none when the setting is unset.
std::optional<ACE_Time_Value> ReceiveWait() {
    std::optional<std::chrono::milliseconds> timeout = platform::ReceiveTimeout();
    if (!timeout) {
        return std::nullopt;
    }
    return AceTimeout(*timeout);
}

}  // namespace

ACE_Time_Value AceTimeout(std::chrono::milliseconds timeout) {
    const auto count = static_cast<long long>(timeout.count());
    return ACE_Time_Value(static_cast<time_t>(count / 1000),
                          static_cast<suseconds_t>(count % 1000 * 1000));
}

bool Connection::Open(const SoapProtocol& protocol, ConnectAttempt* attempt) {
    Close();
    if (protocol.port() < 0 || protocol.port() > 65535) {
        if (attempt != nullptr) {
            attempt->portOutOfRange = true;
        }
        return false;
    }
    ACE_INET_Addr address;
    if (address.set(static_cast<u_short>(protocol.port()), protocol.GetHost().c_str(), 1) == -1) {
        return false;
    }
    stream_.set_handle(platform::ConnectWithin(address, AceTimeout(platform::ConnectTimeout())));
    const bool connected = stream_.get_handle() != ACE_INVALID_HANDLE;
    if (attempt != nullptr) {
        attempt->resolved = true;
        attempt->connected = connected;
        attempt->error = connected ? 0 : errno;
    }
    return connected;
}

bool Connection::SendAll(const RequestBuffers& buffers) {
    return platform::SendAll(stream_.get_handle(), buffers, kRequestBufferCount);
}

ReplyBytes Connection::ReceiveReply(ReplyTrace* trace) {
    std::optional<ACE_Time_Value> timeout = ReceiveWait();
    StreamSource source(stream_.get_handle(), timeout ? &*timeout : nullptr);
    if (trace != nullptr) {
        TracedByteSource traced(source, *trace);
        return emrclient::ReceiveReply(traced, platform::MaxReplyBytes(), trace->shape);
    }
    return emrclient::ReceiveReply(source, platform::MaxReplyBytes());
}

void Connection::Close() {
    if (stream_.get_handle() != ACE_INVALID_HANDLE) {
        stream_.close();
    }
}

}  // namespace emrclient
