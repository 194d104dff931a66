// SPDX-License-Identifier: Apache-2.0
#include "exports/record_fetches.h"

#include "exports/record_services.h"

namespace emrclient {

// Each fetch pairs its arguments with one entry of the service table and lets CallOnce make a
// client, send the request and return the reply's value; nothing is kept between calls.
WideString FetchRecordXml(const WideString& server, const WideString& residenceNo,
                          const WideString& recordType, CallTrace* trace) {
    return CallOnce(server, kGetXml, {residenceNo, recordType}, trace);
}

WideString FetchTemplateXml(const WideString& server, const WideString& residenceNo,
                            const WideString& templateNo, CallTrace* trace) {
    return CallOnce(server, kGetTemplateXml, {residenceNo, templateNo}, trace);
}

WideString FetchLisReport(const WideString& server, const WideString& patientId,
                          const WideString& residenceNo, CallTrace* trace) {
    // Values pair with parameter names by position, so residenceNo goes first, as bstrEventNo,
    // although this function takes patientId first.
    return CallOnce(server, kGetLisReport, {residenceNo, patientId}, trace);
}

WideString FetchPacsReport(const WideString& server, const WideString& patientId,
                           const WideString& residenceNo, CallTrace* trace) {
    return CallOnce(server, kGetPacsReport, {residenceNo, patientId}, trace);
}

}  // namespace emrclient
