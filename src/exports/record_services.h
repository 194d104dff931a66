// The record system's web services: where each method is served and the names of its
// parameters. Every request the record fetches send is made from this table.
//
//   WebServiceClient client = ServiceClient(server, kGetXml.path);
//   client.Call(kGetXml.name, kGetXml.Parameters({residenceNo, recordType}));
#pragma once

#include <array>
#include <cstddef>

#include "platform/wide_string.h"
#include "soap/param_map.h"
#include "soap/web_service_client.h"

namespace emrclient {

// The three handlers of the record system.
inline constexpr char16_t kBaseRecordPath[] = u"/wsORDO/wsORDO.dll?Handler=BaseEMRService";
inline constexpr char16_t kTemperaturePath[] = u"/wsORDO/wsORDO.dll?Handler=wstemperatureService";
inline constexpr char16_t kLisPacsPath[] = u"/wsORDO/wsORDO.dll?Handler=LisPacsService";

// One method of a service, with its N parameter names.
template <std::size_t N>
struct ServiceMethod {
    const char16_t* path;
    const char16_t* name;
    std::array<const char16_t*, N> parameters;

    // Each parameter name with the value at the same position.
    ParamMap Parameters(const std::array<WideString, N>& values) const {
        ParamMap map;
        for (std::size_t i = 0; i < N; ++i) {
            map.emplace(parameters[i], values[i]);
        }
        return map;
    }
};

inline constexpr ServiceMethod<2> kGetXml{
    kBaseRecordPath, u"GetXml", {u"bstrResidenceNo", u"lngType"}};
inline constexpr ServiceMethod<2> kGetTemplateXml{
    kBaseRecordPath, u"GetTemplateXml", {u"bstrResidenceNo", u"lngTemplate"}};
inline constexpr ServiceMethod<2> kGetLisReport{
    kLisPacsPath, u"GetLisReport", {u"bstrEventNo", u"bstrPatientID"}};
inline constexpr ServiceMethod<2> kGetPacsReport{
    kLisPacsPath, u"GetPacsReport", {u"bstrEventNo", u"bstrPatientID"}};
inline constexpr ServiceMethod<3> kGetEntireRecord{
    kTemperaturePath, u"GetEntireRecord", {u"bstrEventNo", u"bstrPatientID", u"lngWeek"}};
inline constexpr ServiceMethod<3> kGetDayRecord{
    kTemperaturePath, u"GetDayRecord", {u"bstrDate", u"bstrEventNo", u"bstrPatientID"}};

// A client of the service at path on the server, for the library's service namespace. The
// server text goes into the endpoint URL ("http://" + server + path) as the caller gave it.
WebServiceClient ServiceClient(const WideString& server, const char16_t* path);

// One call on a client of its own: the method's first return value, or empty.
template <std::size_t N>
WideString CallOnce(const WideString& server, const ServiceMethod<N>& method,
                    const std::array<WideString, N>& values) {
    WebServiceClient client = ServiceClient(server, method.path);
    return client.Call(method.name, method.Parameters(values));
}

}  // namespace emrclient
