// SPDX-License-Identifier: Apache-2.0
// The fetches that take one web-service call each: the record text exactly as the service
// returned it, or the empty text when the reply holds no value. Each throws what
// WebServiceClient throws, and records its call in trace when the call log is on (null when
// it is off).
#pragma once

#include "platform/wide_string.h"
#include "soap/call_trace.h"

namespace emrclient {

// A base record by type (InitParser, and InitParser2 for most types). The type text is sent
// as the caller wrote it: " 7" stays " 7".
WideString FetchRecordXml(const WideString& server, const WideString& residenceNo,
                          const WideString& recordType, CallTrace* trace);
// A template by number (InitParser3).
WideString FetchTemplateXml(const WideString& server, const WideString& residenceNo,
                            const WideString& templateNo, CallTrace* trace);
// The lab and the imaging report (InitParser2 types 50 and 60).
WideString FetchLisReport(const WideString& server, const WideString& patientId,
                          const WideString& residenceNo, CallTrace* trace);
WideString FetchPacsReport(const WideString& server, const WideString& patientId,
                           const WideString& residenceNo, CallTrace* trace);

}  // namespace emrclient
