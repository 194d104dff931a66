#include "soap/exchange.h"

#include <ace/INET_Addr.h>
#include <ace/SOCK_Connector.h>
#include <ace/SOCK_Stream.h>
#include <ace/Time_Value.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "exports/comm_exception.h"
#include "platform/settings.h"
#include "platform/sigpipe_block.h"
#include "soap/receive_loop.h"
#include "soap/standby_servers.h"

namespace emrclient {

namespace {

constexpr char16_t kConnectFailed[] = u"链接WebService服务器错误.";
constexpr char16_t kSendFailed[] = u"发送WebService请求错误.";

// The opt-in bound on each read, in seconds; none when unset, 0 or not a positive number.
std::optional<ACE_Time_Value> ReceiveTimeout() {
    const char* value = std::getenv(settings::kReceiveTimeoutVariable);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    char* end = nullptr;
    double seconds = std::strtod(value, &end);
    if (*end != '\0' || !std::isfinite(seconds) || seconds <= 0) {
        return std::nullopt;
    }
    ACE_Time_Value timeout;
    timeout.set(seconds);
    return timeout;
}

// The connection of one exchange; closed on every way out.
class Connection {
  public:
    Connection() = default;
    ~Connection() { Close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // One attempt on the protocol object's current host and port. A host name that does not
    // resolve, or a port no socket can have, is a failed attempt like a refused one.
    bool Open(const SoapProtocol& protocol) {
        if (protocol.port < 0 || protocol.port > 65535) {
            return false;
        }
        ACE_INET_Addr address;
        if (address.set(static_cast<u_short>(protocol.port), protocol.GetHost().c_str(), 1) == -1) {
            return false;
        }
        ACE_SOCK_Connector connector;
        ACE_Time_Value timeout(settings::kConnectTimeout.count(), 0);
        if (connector.connect(stream_, address, &timeout, ACE_Addr::sap_any, 0, 0, 0, 0) == -1) {
            Close();
            return false;
        }
        return true;
    }

    void Close() {
        if (stream_.get_handle() != ACE_INVALID_HANDLE) {
            stream_.close();
        }
    }

    ACE_SOCK_Stream& stream() { return stream_; }

  private:
    ACE_SOCK_Stream stream_;
};

class StreamSource final : public ByteSource {
  public:
    StreamSource(ACE_SOCK_Stream& stream, const ACE_Time_Value* timeout)
        : stream_(stream), timeout_(timeout) {}

    std::ptrdiff_t Read(char* buffer, std::size_t capacity) override {
        for (;;) {
            ssize_t count = stream_.recv(buffer, capacity, timeout_);
            // A signal that interrupts the wait is no failure of the connection.
            if (count < 0 && errno == EINTR) {
                continue;
            }
            return count;
        }
    }

  private:
    ACE_SOCK_Stream& stream_;
    const ACE_Time_Value* timeout_;
};

void BuildInto(SoapProtocol& protocol, const WideString& method, const ParamMap& params,
               RequestBuffers& buffers) {
    for (iovec& buffer : buffers) {
        buffer = iovec{};
    }
    protocol.BuildRequest(method, params, buffers);
}

// Each standby server in turn, on the endpoint's port and path, with a request rebuilt so its
// Host line names the server being tried.
bool OpenStandby(SoapProtocol& protocol, const WideString& method, const ParamMap& params,
                 RequestBuffers& buffers, Connection& connection) {
    StandbyServerList servers;
    GetStandbyServers(servers);
    for (const WideString& server : servers) {
        protocol.SetServer(server, protocol.GetPath(), protocol.port);
        BuildInto(protocol, method, params, buffers);
        if (connection.Open(protocol)) {
            return true;
        }
    }
    return false;
}

void Send(Connection& connection, const RequestBuffers& buffers) {
    std::size_t total = 0;
    for (const iovec& buffer : buffers) {
        total += buffer.iov_len;
    }
    ssize_t sent = 0;
    {
        platform::SigpipeBlock noSigpipe;
        sent = connection.stream().sendv_n(buffers, kRequestBufferCount);
    }
    if (sent < 0 || static_cast<std::size_t>(sent) != total) {
        throw CCommException(kSendFailed);
    }
}

std::string Receive(Connection& connection) {
    std::optional<ACE_Time_Value> timeout = ReceiveTimeout();
    StreamSource source(connection.stream(), timeout ? &*timeout : nullptr);
    return ReceiveReply(source);
}

}  // namespace

void Exchange(SoapProtocol& protocol, const WideString& method, const ParamMap& params,
              ResultList& results) {
    RequestBuffers buffers;
    BuildInto(protocol, method, params, buffers);
    Connection connection;
    if (!connection.Open(protocol) && !OpenStandby(protocol, method, params, buffers, connection)) {
        throw CCommException(kConnectFailed);
    }
    Send(connection, buffers);
    std::string reply = Receive(connection);
    connection.Close();
    protocol.ParseResponse(reply, method, results);
}

}  // namespace emrclient
