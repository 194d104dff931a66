// SPDX-License-Identifier: Apache-2.0
// The day's temperature chart, with every element marked by an xid attribute equal to its tag
// name, as InitParser2 gives it for type 6 and the composite record takes it in.
#pragma once

#include <functional>
#include <string>

#include "platform/wide_string.h"
#include "soap/call_trace.h"
#include "text/utf16_sink.h"

namespace emrclient {

//   TemperatureChart chart = TemperatureChart::Fetch(server, patientId, residenceNo, trace);
//   std::string ansi = chart.WriteAnsi();      // or chart.WriteUtf16()
class TemperatureChart {
  public:
    // No chart.
    TemperatureChart() = default;

    // Two calls on one client of the temperature service: the patient's whole record of the
    // first week, whose first "intime" element gives the date, then that day's document. No
    // chart when the record gives no document or no "intime".
    // Throws what WebServiceClient throws. Both calls are recorded in trace when the call log
    // is on.
    static TemperatureChart Fetch(const WideString& server, const WideString& patientId,
                                  const WideString& residenceNo, CallTrace* trace);

    // For tests: the chart of a day document as it came.
    static TemperatureChart OfDayRecord(WideString dayRecord);

    // The day document marked and serialized, with the writer's XML declaration
    // (exports/marked_chart_tree.h says how); the empty text when there is no chart or the
    // day document gives no document. Written by the plain scanner where it takes the
    // document, else in one pass where that pass can, else the tree's way. Throws when the
    // writer gives no text.
    WideString WriteUtf16() const;
    // The same text in the system ANSI code page, encoded while it is written, so the whole
    // UTF-16 text is never held.
    std::string WriteAnsi() const;
    // The same text and a zero byte straight into buffer, which has room for them, where
    // nothing can make the writing start again: the plain scanner takes the day document (a
    // scan that writes nothing says so first) and the code page encodes piece by piece. False,
    // with nothing written, for any other chart.
    bool WriteAnsiInto(char* buffer) const;

    // The day document as it came; null when there is no chart.
    const WideString* DayRecord() const { return present_ ? &dayRecord_ : nullptr; }

  private:
    // Writes the chart into out; false when there is none, with nothing written.
    bool WriteTo(Utf16Sink& out, const std::function<void()>& restart) const;

    bool present_ = false;
    WideString dayRecord_;
};

}  // namespace emrclient
