// SPDX-License-Identifier: Apache-2.0
// The day's temperature chart, with every element marked by an xid attribute equal to its tag
// name, as InitParser2 gives it for type 6 and the composite record takes it in.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include <xercesc/dom/DOMDocument.hpp>

#include "platform/wide_string.h"
#include "soap/call_trace.h"
#include "text/xml_buffer_document.h"

namespace emrclient {

//   TemperatureChart chart = TemperatureChart::Fetch(server, patientId, residenceNo, trace);
//   std::string ansi = chart.WriteAnsi();      // or chart.WriteUtf16()
class TemperatureChart {
  public:
    // No chart.
    TemperatureChart() = default;

    // Two calls on one client of the temperature service: the patient's whole record of the
    // first week, whose first "intime" element gives the date, then that day's chart, which is
    // parsed and marked. No chart when a reply gives no document or the record no "intime".
    // Throws what WebServiceClient throws. Both calls are recorded in trace when the call log
    // is on.
    static TemperatureChart Fetch(const WideString& server, const WideString& patientId,
                                  const WideString& residenceNo, CallTrace* trace);

    // The marked chart serialized, with the writer's XML declaration; the empty text when
    // there is no chart. Throws when the writer gives no text.
    WideString WriteUtf16() const;
    // The same text in the system ANSI code page, encoded while it is serialized, so the
    // whole UTF-16 text is never held beside the document.
    std::string WriteAnsi() const;

  private:
    // Null when there is no chart; holds the day's document.
    std::unique_ptr<XmlBufferDocument> holder_;
    xercesc::DOMDocument* day_ = nullptr;
    // Room for the serialized chart in UTF-16 units, so the result never grows by a copy of
    // itself.
    std::size_t expectedUnits_ = 0;
};

}  // namespace emrclient
