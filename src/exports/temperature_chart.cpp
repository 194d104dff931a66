// SPDX-License-Identifier: Apache-2.0
#include "exports/temperature_chart.h"

#include <xercesc/dom/DOMNodeList.hpp>

#include <optional>
#include <utility>

#include "exports/marked_chart_tree.h"
#include "exports/marked_chart_writer.h"
#include "exports/plain_chart_writer.h"
#include "exports/record_services.h"
#include "exports/straight_ansi.h"
#include "text/xml_buffer_document.h"

namespace emrclient {

using namespace xercesc;

namespace {

// The text of the first "intime" element; nothing when there is none.
std::optional<WideString> FirstInTime(DOMDocument& document) {
    DOMNodeList* intimes = document.getElementsByTagName(u"intime");
    if (intimes == nullptr || intimes->getLength() == 0) {
        return std::nullopt;
    }
    const XMLCh* text = intimes->item(0)->getTextContent();
    return WideString(text != nullptr ? text : u"");
}

// The first reply's date; its text and document are gone before the second call.
std::optional<WideString> DateOfEntireRecord(const WideString& entireRecord) {
    XmlBufferDocument holder(entireRecord);
    DOMDocument* entire = holder.GetDocument();
    return entire != nullptr ? FirstInTime(*entire) : std::nullopt;
}

}  // namespace

TemperatureChart TemperatureChart::Fetch(const WideString& server, const WideString& patientId,
                                         const WideString& residenceNo, CallTrace* trace) {
    WebServiceClient client = ServiceClient(server, kTemperaturePath);
    std::optional<WideString> date = DateOfEntireRecord(client.Call(
        kGetEntireRecord.name, kGetEntireRecord.Parameters({residenceNo, patientId, u"1"}), trace));
    if (!date) {
        return TemperatureChart();
    }
    return OfDayRecord(client.Call(
        kGetDayRecord.name, kGetDayRecord.Parameters({*date, residenceNo, patientId}), trace));
}

TemperatureChart TemperatureChart::OfDayRecord(WideString dayRecord) {
    TemperatureChart chart;
    chart.present_ = true;
    chart.dayRecord_ = std::move(dayRecord);
    return chart;
}

bool TemperatureChart::WriteTo(Utf16Sink& out, const std::function<void()>& restart) const {
    if (!present_) {
        return false;
    }
    switch (WriteWithoutTree(dayRecord_, out, chart_text::kChart, restart)) {
        case MarkedChartOutcome::Written:
            return true;
        case MarkedChartOutcome::NoDocument:
            return false;
        case MarkedChartOutcome::NeedsTree:
            break;
    }
    return WriteMarkedChartByTree(dayRecord_, out);
}

WideString TemperatureChart::WriteUtf16() const {
    WideString text;
    text.reserve(dayRecord_.size() + dayRecord_.size() / 4 + 64);
    WideSink sink(text);
    WriteTo(sink, [&text] { text.clear(); });
    return text;
}

std::string TemperatureChart::WriteAnsi() const {
    std::string text;
    // One byte a unit, as an ASCII chart takes, and room for its marks: room that is never
    // written is never touched and costs no memory.
    text.reserve(dayRecord_.size() + dayRecord_.size() / 2 + 64);
    std::optional<AnsiSink> sink(std::in_place, text);
    WriteTo(*sink, [&] {
        text.clear();
        sink.emplace(text);
    });
    sink->Finish();
    return text;
}

bool TemperatureChart::WriteAnsiInto(char* buffer) const {
    if (!present_ || !AnsiEncodesStraight() || !PlainMarkedChartTakes(dayRecord_)) {
        return false;
    }
    WriteAnsiStraight(buffer, [this](Utf16Sink& out) { WritePlainMarkedChart(dayRecord_, out); });
    return true;
}

}  // namespace emrclient
