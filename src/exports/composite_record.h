// SPDX-License-Identifier: Apache-2.0
// The composite record of InitParser2 type 0: the base record and the temperature chart under
// one root element.
#pragma once

#include "exports/temperature_chart.h"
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

// The two parts as FetchCompositeRecord appends them to record: each written without a tree
// where that can be done exactly, the tree's way where not.
void AppendBaseRecordPart(WideString& record, const WideString& baseRecord);
void AppendChartPart(WideString& record, const TemperatureChart& chart);
// The tree's way with a part's text: parsed, its document element written and its root elements
// renamed; nothing when it gives no document element. Throws when the writer gives no text.
void AppendPartByTree(WideString& record, const WideString& part);

}  // namespace emrclient
