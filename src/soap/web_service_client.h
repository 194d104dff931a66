// The client through which the record exports call a web-service method.
#pragma once

#include <cstdint>
#include <memory>

#include "soap/param_map.h"
#include "soap/soap_protocol.h"
#include "text/wide_string.h"

namespace emrclient {

// The pieces of an endpoint URL such as "http://server:8080/wsORDO/wsORDO.dll?Handler=X".
struct EndpointParts {
    WideString host;
    // From the "/" behind the server to the end, query included.
    WideString path;
    std::int32_t port = 80;
};

// Splits an endpoint URL. The host part begins two characters behind the first "/" and ends at
// the next "/"; a ":" in it starts the port text. Throws CCommException "未指定webservice地址"
// for an empty URL and "webservice 地址配置不正确" for one without a path behind the server.
EndpointParts ParseEndpointUrl(const WideString& endpointUrl);

// Reads a port text as a stream reads an int: leading white space, an optional sign, the digits
// up to the first other character. "" gives 80, a text with no number gives 0, and a number
// beyond the int range gives the nearest limit.
std::int32_t ReadPort(const WideString& portText);

// One endpoint and namespace; each Call makes one web-service call on the caller's thread.
class WebServiceClient {
  public:
    WebServiceClient(WideString endpointUrl, WideString serviceNamespace);
    ~WebServiceClient();
    WebServiceClient(const WebServiceClient&) = delete;
    WebServiceClient& operator=(const WebServiceClient&) = delete;

    // The method's first return value, or an empty string when the reply holds none. Throws
    // what the exchange throws. After a fall-back to a standby server, the next Call starts
    // with the server the last one tried.
    WideString Call(const WideString& method, const ParamMap& params);

    const SoapProtocol& protocol() const { return *protocol_; }

  private:
    std::unique_ptr<SoapProtocol> protocol_;
    WideString endpointUrl_;
};

}  // namespace emrclient
