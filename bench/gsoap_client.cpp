// SPDX-License-Identifier: Apache-2.0
#include "gsoap_client.h"

#include "BaseEMRServiceSoap.nsmap"
#include "soapBaseEMRServiceSoapProxy.h"

namespace emrclient::bench {

// Sends one GetXml request per call through a gSOAP proxy kept behind a pointer, and reports just
// the length of the result, or -1 when the status is not SOAP_OK.
struct GsoapRecordClient::Proxy {
    BaseEMRServiceSoapProxy service;
};

GsoapRecordClient::GsoapRecordClient(const std::string& endpoint)
    : proxy_(std::make_unique<Proxy>()), endpoint_(endpoint) {}

GsoapRecordClient::~GsoapRecordClient() = default;

long GsoapRecordClient::GetXml(const std::string& residenceNo, const std::string& type) {
    _ns1__GetXml request;
    request.bstrResidenceNo = residenceNo;
    request.lngType = type;
    _ns1__GetXmlResponse response;
    const int status = proxy_->service.GetXml(endpoint_.c_str(), nullptr, &request, response);
    const long length = status == SOAP_OK ? static_cast<long>(response.GetXmlResult.size()) : -1;
    // Runs after a failed call too, so what gSOAP allocated for one call does not pile up on the
    // reused proxy.
    proxy_->service.destroy();
    return length;
}

}  // namespace emrclient::bench
