// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/io_vector.h"
#include "platform/settings.h"
#include "platform/wide_string.h"
#include "soap/param_map.h"

namespace emrclient {

// The request goes on the wire as these eight pieces, in one gathered write.
inline constexpr int kRequestBufferCount = 8;
using RequestBuffers = iovec[kRequestBufferCount];

// Endpoint settings of one client and the two protocol operations.
class SoapProtocol {
  public:
    SoapProtocol();
    virtual ~SoapProtocol() = default;
    SoapProtocol(const SoapProtocol&) = delete;
    SoapProtocol& operator=(const SoapProtocol&) = delete;

    // Fills the eight buffers with the request; they stay valid until the next BuildRequest on
    // this object, SetServer or destruction. Throws UnwritableParameter
    // (soap/unwritable_parameter.h), with the buffers untouched, for a value no envelope can
    // carry.
    virtual void BuildRequest(const WideString& method, const ParamMap& params,
                              RequestBuffers& buffers) = 0;
    // Reads a whole received reply into results, or throws CCommException.
    virtual void ParseResponse(std::string_view reply, const WideString& method,
                               ResultList& results) = 0;

    void SetServer(const WideString& host, const WideString& path, std::int32_t serverPort);
    void SetNamespace(const WideString& serviceNamespace);
    // How the server is reached: plain TCP, TLS, or not at all while the TLS policy setting
    // holds a value it refuses. Plain unless set.
    enum class Transport { Plain, Tls, Refused };
    void SetTransport(Transport transport) { transport_ = transport; }
    Transport GetTransport() const { return transport_; }
    std::string GetHost() const { return host_; }
    WideString GetPath() const { return path_; }
    std::int32_t GetPort() const { return port_; }

  protected:
    std::string host_ = "localhost";
    std::int32_t port_ = settings::kDefaultPort;
    Transport transport_ = Transport::Plain;
    WideString path_;
    std::string requestLine_;
    std::string serviceNamespace_;
};

}  // namespace emrclient
