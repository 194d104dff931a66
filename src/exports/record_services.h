// SPDX-License-Identifier: Apache-2.0
// The record system's web services: where each method is served and the names of its
// parameters. Every request the record fetches send is made from this table.
//
//   WebServiceClient client = ServiceClient(server, kGetXml.path);
//   client.Call(kGetXml.name, kGetXml.Parameters({residenceNo, recordType}));
#pragma once

#include <array>
#include <cstddef>

#include "platform/record_service_paths.h"
#include "platform/wide_string.h"
#include "soap/param_map.h"
#include "soap/web_service_client.h"

namespace emrclient {

// An ASCII text in UTF-16, made while compiling.
template <std::size_t N>
struct WidePath {
    char16_t units[N];
};
template <std::size_t N>
constexpr WidePath<N> Widen(const char (&text)[N]) {
    WidePath<N> wide{};
    for (std::size_t i = 0; i < N; ++i) {
        wide.units[i] = static_cast<char16_t>(text[i]);
    }
    return wide;
}

// The three handlers of the record system (platform/record_service_paths.h).
inline constexpr WidePath kBaseRecordPathUnits = Widen(settings::kBaseRecordServicePath);
inline constexpr WidePath kTemperaturePathUnits = Widen(settings::kTemperatureServicePath);
inline constexpr WidePath kLisPacsPathUnits = Widen(settings::kLisPacsServicePath);
inline constexpr const char16_t* kBaseRecordPath = kBaseRecordPathUnits.units;
inline constexpr const char16_t* kTemperaturePath = kTemperaturePathUnits.units;
inline constexpr const char16_t* kLisPacsPath = kLisPacsPathUnits.units;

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
// server text goes into the endpoint URL ("http://" + server + path) as the caller gave it; one
// that begins with "https://" (in any case) makes the URL "https://" + the rest + path.
WebServiceClient ServiceClient(const WideString& server, const char16_t* path);

// One call on a client of its own: the method's first return value, or empty. Recorded in
// trace when the call log is on.
template <std::size_t N>
WideString CallOnce(const WideString& server, const ServiceMethod<N>& method,
                    const std::array<WideString, N>& values, CallTrace* trace) {
    WebServiceClient client = ServiceClient(server, method.path);
    return client.Call(method.name, method.Parameters(values), trace);
}

}  // namespace emrclient
