/*
 * Turns each record request into one web-service call and returns the text that call gives. The
 * public fetches differ only in path, method name and parameters; they all end in
 * FetchFromService, which builds the endpoint URL and a client for that single call. No state is
 * kept between fetches, and nothing is caught here, so an exception from the client reaches the
 * caller.
 */
#include "exports/record_fetches.h"
#include "platform/settings.h"
#include "soap/web_service_client.h"

namespace emrclient {

// The server text goes in unchanged and no slash is added, so path must bring its own leading one.
WideString EndpointUrl(const WideString& server, const char16_t* path) {
    return u"http://" + server + path;
}

WideString FetchFromService(const WideString& server, const char16_t* path,
                            const WideString& method, const ParamMap& params) {
    WebServiceClient client(EndpointUrl(server, path), settings::kServiceNamespace);
    return client.Call(method, params);
}

WideString FetchRecordXml(const WideString& server, const WideString& residenceNo,
                          const WideString& recordType) {
    return FetchFromService(server, kBaseRecordPath, u"GetXml",
                            {{u"bstrResidenceNo", residenceNo}, {u"lngType", recordType}});
}

WideString FetchTemplateXml(const WideString& server, const WideString& residenceNo,
                            const WideString& templateNo) {
    return FetchFromService(server, kBaseRecordPath, u"GetTemplateXml",
                            {{u"bstrResidenceNo", residenceNo}, {u"lngTemplate", templateNo}});
}

namespace {

// Both report methods of the LIS/PACS service take the same two parameters.
WideString FetchReport(const WideString& server, const char16_t* method,
                       const WideString& patientId, const WideString& residenceNo) {
    // The residence number travels as bstrEventNo. Both values are WideString, so swapping them
    // would still compile.
    return FetchFromService(server, kLisPacsPath, method,
                            {{u"bstrEventNo", residenceNo}, {u"bstrPatientID", patientId}});
}

}  // namespace

WideString FetchLisReport(const WideString& server, const WideString& patientId,
                          const WideString& residenceNo) {
    return FetchReport(server, u"GetLisReport", patientId, residenceNo);
}

WideString FetchPacsReport(const WideString& server, const WideString& patientId,
                           const WideString& residenceNo) {
    return FetchReport(server, u"GetPacsReport", patientId, residenceNo);
}

}  // namespace emrclient
