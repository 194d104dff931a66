// SPDX-License-Identifier: Apache-2.0
// check over TLS: the library's own TLS stream (platform/tls_stream.h) on the probe's
// connection, so a server is verified exactly as the library verifies it and its certificate
// described also when it is refused; and the stream a GET goes through afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "http_probe.h"
#include "platform/tls_stream.h"

namespace emrclient::cli {

struct TlsOutcome {
    platform::TlsHandshakeFacts facts;
    // Null when the handshake failed or the server was refused.
    std::unique_ptr<platform::TlsStream> stream;
};

// The library's handshake on socket's connection to host and port (host in the library's code
// page), done by deadline, the certificate described. The socket must outlive the stream.
TlsOutcome Handshake(const ProbeSocket& socket, const std::string& host, std::uint16_t port,
                     const platform::TlsSettings& settings, ProbeClock::time_point deadline);

// "verified", or why not: "untrusted issuer: unable to get local issuer certificate".
std::string TlsVerdict(const platform::TlsHandshakeFacts& facts);

inline double HandshakeMilliseconds(const platform::TlsHandshakeFacts& facts) {
    return std::chrono::duration<double, std::milli>(facts.duration).count();
}

// A verified connection as a stream for Get. Sending waits as long as the connection takes,
// as the library's does; reading waits at most the time Get gives.
class TlsProbeStream : public ProbeStream {
  public:
    explicit TlsProbeStream(platform::TlsStream& tls) : tls_(tls) {}
    Sent SendAll(const std::string& bytes, std::chrono::milliseconds wait,
                 std::string& error) override;
    std::ptrdiff_t WaitAndReceive(char* buffer, std::size_t size, std::chrono::milliseconds wait,
                                  std::string& error) override;

  private:
    platform::TlsStream& tls_;
};

}  // namespace emrclient::cli
