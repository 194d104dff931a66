// The record fetches behind the three fetch exports.
#pragma once

#include <string>

#include "soap/param_map.h"
#include "text/wide_string.h"

namespace emrclient {

// Service paths of the record system's three handlers.
inline constexpr const char16_t* kBaseRecordPath = u"/wsORDO/wsORDO.dll?Handler=BaseEMRService";
inline constexpr const char16_t* kTemperaturePath =
    u"/wsORDO/wsORDO.dll?Handler=wstemperatureService";
inline constexpr const char16_t* kLisPacsPath = u"/wsORDO/wsORDO.dll?Handler=LisPacsService";

// "http://" + server + path; the server text is used as the caller gave it.
WideString EndpointUrl(const WideString& server, const char16_t* path);

// One call on a fresh client: the method's first return value, or empty.
WideString FetchFromService(const WideString& server, const char16_t* path,
                            const WideString& method, const ParamMap& params);

WideString FetchRecordXml(const WideString& server, const WideString& residenceNo,
                          const WideString& recordType);
WideString FetchTemplateXml(const WideString& server, const WideString& residenceNo,
                            const WideString& templateNo);
WideString FetchLisReport(const WideString& server, const WideString& patientId,
                          const WideString& residenceNo);
WideString FetchPacsReport(const WideString& server, const WideString& patientId,
                           const WideString& residenceNo);

// The day's temperature chart with every element marked by an xid attribute equal to its tag
// name; empty when a reply does not give what the next step needs.
WideString FetchTemperatureRecord(const WideString& server, const WideString& patientId,
                                  const WideString& residenceNo);
// The same chart in the system ANSI code page, encoded while it is serialized, so the whole
// UTF-16 text is never held beside the document.
std::string FetchTemperatureRecordAnsi(const WideString& server, const WideString& patientId,
                                       const WideString& residenceNo);

// The base record and the temperature chart under one root element.
WideString FetchCompositeRecord(const WideString& server, const WideString& patientId,
                                const WideString& residenceNo);

}  // namespace emrclient
