// SPDX-License-Identifier: Apache-2.0
#include "exports/record_fetches.h"

#include "exports/record_services.h"

namespace emrclient {

WideString FetchRecordXml(const WideString& server, const WideString& residenceNo,
                          const WideString& recordType) {
    return CallOnce(server, kGetXml, {residenceNo, recordType});
}

WideString FetchTemplateXml(const WideString& server, const WideString& residenceNo,
                            const WideString& templateNo) {
    return CallOnce(server, kGetTemplateXml, {residenceNo, templateNo});
}

WideString FetchLisReport(const WideString& server, const WideString& patientId,
                          const WideString& residenceNo) {
    return CallOnce(server, kGetLisReport, {residenceNo, patientId});
}

WideString FetchPacsReport(const WideString& server, const WideString& patientId,
                           const WideString& residenceNo) {
    return CallOnce(server, kGetPacsReport, {residenceNo, patientId});
}

}  // namespace emrclient
