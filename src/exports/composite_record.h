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
// only the wrapper is named root); a part that gives no document element is left out.
//
//   CompositeRecord record = CompositeRecord::Fetch(server, patientId, residenceNo, trace);
//   if (!record.WriteAnsiInto(buffer)) { WideString text = record.Text(); ... }
class CompositeRecord {
  public:
    CompositeRecord() = default;

    // The base record, then the chart. Throws what the fetches throw. Every call is recorded in
    // trace when the call log is on.
    static CompositeRecord Fetch(const WideString& server, const WideString& patientId,
                                 const WideString& residenceNo, CallTrace* trace);

    // For tests: the record of a base record and a chart as they came.
    static CompositeRecord Of(WideString baseRecord, TemperatureChart chart);

    // The record's text. Throws when the writer gives no text for a part.
    WideString Text() const;
    // The same text in the system ANSI code page and a zero byte straight into buffer, which
    // has room for them, where nothing can make the writing start again: the plain scanner takes
    // both parts and the code page encodes piece by piece. False, with nothing written, for any
    // other record.
    bool WriteAnsiInto(char* buffer) const;

  private:
    void TakeBaseRecord(WideString baseRecord);

    // The base record as it came while the plain scanner takes it, so that it can go straight
    // into the buffer with the chart; any other is written as its part at once, so that its text
    // is gone before the chart is fetched.
    WideString base_;
    bool baseIsPart_ = false;
    TemperatureChart chart_;
};

// The two parts as the record's text appends them to record: each written without a tree
// where that can be done exactly, the tree's way where not.
void AppendBaseRecordPart(WideString& record, const WideString& baseRecord);
void AppendChartPart(WideString& record, const TemperatureChart& chart);
// The tree's way with a part's text: parsed, its document element written and its root elements
// renamed; nothing when it gives no document element. Throws when the writer gives no text.
void AppendPartByTree(WideString& record, const WideString& part);

}  // namespace emrclient
