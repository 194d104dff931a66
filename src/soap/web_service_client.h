// SPDX-License-Identifier: Apache-2.0
// The client through which the record fetches call a web-service method.
#pragma once

#include <memory>

#include "platform/wide_string.h"
#include "soap/call_trace.h"
#include "soap/param_map.h"
#include "soap/soap_protocol.h"

namespace emrclient {

// One endpoint and namespace; each Call makes one web-service call on the caller's thread.
//
//   WebServiceClient client(u"http://ward7/wsORDO/wsORDO.dll?Handler=BaseEMRService",
//                           settings::kServiceNamespace);
//   WideString xml = client.Call(u"GetXml", {{u"bstrResidenceNo", no}, {u"lngType", u"1"}});
class WebServiceClient {
  public:
    // Throws what ParseEndpointUrl throws. The endpoint is reached over TLS when its URL says
    // "https://" or the TLS policy setting (platform/tls_setting.h) asks it of every server; a
    // URL without a port then means settings::kHttpsPort.
    WebServiceClient(WideString endpointUrl, WideString serviceNamespace);
    ~WebServiceClient();
    WebServiceClient(const WebServiceClient&) = delete;
    WebServiceClient& operator=(const WebServiceClient&) = delete;

    // The method's first return value, or an empty string when the reply holds none. Throws
    // what the exchange throws. After a fall-back to a standby server, the next Call starts
    // with the server the last one tried. With a trace (the call log is on) the call is
    // recorded in it (Exchange).
    WideString Call(const WideString& method, const ParamMap& params, CallTrace* trace = nullptr);

  private:
    std::unique_ptr<SoapProtocol> protocol_;
};

}  // namespace emrclient
