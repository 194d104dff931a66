// SPDX-License-Identifier: Apache-2.0
#include "soap/web_service_client.h"

#include <utility>

#include "soap/endpoint_url.h"
#include "soap/exchange.h"
#include "soap/soap_protocol11.h"

namespace emrclient {

// Ties one SOAP 1.1 protocol object to a parsed endpoint and namespace, then runs each call
// through Exchange with it and returns the first result.
WebServiceClient::WebServiceClient(WideString endpointUrl, WideString serviceNamespace)
    : protocol_(std::make_unique<SoapProtocol11>()) {
    EndpointParts parts = ParseEndpointUrl(endpointUrl);
    protocol_->SetServer(parts.host, parts.path, parts.port);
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
    // results is local, so its first string can be moved out; further return values are dropped.
    return std::move(results.front());
}

}  // namespace emrclient
