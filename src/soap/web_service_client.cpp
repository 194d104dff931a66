// SPDX-License-Identifier: Apache-2.0
#include "soap/web_service_client.h"

#include <utility>

#include "platform/environment_settings.h"
#include "soap/endpoint_url.h"
#include "soap/exchange.h"
#include "soap/soap_protocol11.h"

namespace emrclient {

// Turns an endpoint URL and the TLS policy into a configured protocol object, which each call
// hands to the exchange before taking the first result.
WebServiceClient::WebServiceClient(WideString endpointUrl, WideString serviceNamespace)
    : protocol_(std::make_unique<SoapProtocol11>()) {
    EndpointParts parts = ParseEndpointUrl(endpointUrl);
    const settings::TlsPolicy policy = platform::TlsPolicySetting();
    // A port written in the URL survives the switch to TLS: 8080 stays 8080, and only a missing
    // one becomes kHttpsPort.
    if (policy == settings::TlsPolicy::Everywhere && !parts.tls) {
        parts.tls = true;
        if (!parts.portGiven) {
            parts.port = settings::kHttpsPort;
        }
    }
    protocol_->SetServer(parts.host, parts.path, parts.port);
    // An invalid policy outranks the URL's scheme, so even an https endpoint is refused.
    protocol_->SetTransport(policy == settings::TlsPolicy::Invalid
                                ? SoapProtocol::Transport::Refused
                            : parts.tls ? SoapProtocol::Transport::Tls
                                        : SoapProtocol::Transport::Plain);
    protocol_->SetNamespace(serviceNamespace);
}

WebServiceClient::~WebServiceClient() = default;

WideString WebServiceClient::Call(const WideString& method, const ParamMap& params,
                                  CallTrace* trace) {
    ResultList results;
    Exchange(*protocol_, method, params, results, trace);
    if (results.empty()) {
        return WideString();
    }
    // The result is an element of a local list, not a local itself, so without std::move it would
    // be copied.
    return std::move(results.front());
}

}  // namespace emrclient
