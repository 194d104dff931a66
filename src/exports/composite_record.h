// SPDX-License-Identifier: Apache-2.0
// The composite record of InitParser2 type 0: the base record and the temperature chart under
// one root element.
#pragma once

#include "platform/wide_string.h"
#include "soap/call_trace.h"

namespace emrclient {

// "<?xml version="1.0" encoding="utf-16"?><root>" + base record (type 2) + chart + "</root>",
// each part's document element serialized with its root elements renamed to sub_root (so
// only the wrapper is named root); a part that gives no document element is left out. Throws
// what the fetches throw, and when the writer gives no text for a part. Every call is
// recorded in trace when the call log is on.
WideString FetchCompositeRecord(const WideString& server, const WideString& patientId,
                                const WideString& residenceNo, CallTrace* trace);

}  // namespace emrclient
