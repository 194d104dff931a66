// SPDX-License-Identifier: Apache-2.0
#include "exports/composite_record.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include "exports/marked_chart_text.h"
#include "exports/marked_chart_writer.h"
#include "exports/record_fetches.h"
#include "exports/root_rename.h"
#include "exports/temperature_chart.h"
#include "text/dom_writer.h"
#include "text/utf16_sink.h"
#include "text/xml_buffer_document.h"

namespace emrclient {

using namespace xercesc;

namespace {

constexpr char16_t kCompositeHead[] = u"<?xml version=\"1.0\" encoding=\"utf-16\"?><root>";
constexpr char16_t kCompositeTail[] = u"</root>";
// The base record's type in the composite record.
constexpr char16_t kBaseRecordType[] = u"2";

// Appends what form takes of text, written without a tree. False, with nothing appended, when
// that cannot be done as the tree would; true when the text gives no document element, nothing
// appended either.
bool AppendWithoutTree(WideString& body, const WideString& text, const chart_text::Form& form) {
    const std::size_t start = body.size();
    WideSink sink(body);
    return WriteWithoutTree(text, sink, form, [&] { body.resize(start); }) !=
           MarkedChartOutcome::NeedsTree;
}

}  // namespace

void AppendPartByTree(WideString& record, const WideString& part) {
    XmlBufferDocument holder(part);
    DOMDocument* document = holder.GetDocument();
    if (document == nullptr || document->getDocumentElement() == nullptr) {
        return;
    }
    // Writing the part stays under its parse's bound.
    holder.BoundFurtherWork();
    WideString text = DomWriter().Write(*document->getDocumentElement());
    RenameRootElements(text);
    record += text;
}

void AppendBaseRecordPart(WideString& record, const WideString& baseRecord) {
    if (!AppendWithoutTree(record, baseRecord, chart_text::kElement)) {
        AppendPartByTree(record, baseRecord);
    }
}

// Written from the day document, marked, as the tree writes the chart's own text parsed again.
// Where that takes a tree, the chart is written as text and parsed again, like the base record.
void AppendChartPart(WideString& record, const TemperatureChart& chart) {
    const WideString* day = chart.DayRecord();
    if (day == nullptr || !AppendWithoutTree(record, *day, chart_text::kMarkedElement)) {
        AppendPartByTree(record, chart.WriteUtf16());
    }
}

WideString FetchCompositeRecord(const WideString& server, const WideString& patientId,
                                const WideString& residenceNo, CallTrace* trace) {
    WideString record = kCompositeHead;
    // The base record's text is gone before the chart is fetched.
    AppendBaseRecordPart(record, FetchRecordXml(server, residenceNo, kBaseRecordType, trace));
    AppendChartPart(record, TemperatureChart::Fetch(server, patientId, residenceNo, trace));
    record += kCompositeTail;
    return record;
}

}  // namespace emrclient
