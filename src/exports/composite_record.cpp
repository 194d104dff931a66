// SPDX-License-Identifier: Apache-2.0
#include "exports/composite_record.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include <iterator>
#include <utility>

#include "exports/marked_chart_text.h"
#include "exports/marked_chart_writer.h"
#include "exports/plain_chart_writer.h"
#include "exports/record_fetches.h"
#include "exports/root_rename.h"
#include "exports/straight_ansi.h"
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

CompositeRecord CompositeRecord::Fetch(const WideString& server, const WideString& patientId,
                                       const WideString& residenceNo, CallTrace* trace) {
    CompositeRecord record;
    record.TakeBaseRecord(FetchRecordXml(server, residenceNo, kBaseRecordType, trace));
    record.chart_ = TemperatureChart::Fetch(server, patientId, residenceNo, trace);
    return record;
}

CompositeRecord CompositeRecord::Of(WideString baseRecord, TemperatureChart chart) {
    CompositeRecord record;
    record.TakeBaseRecord(std::move(baseRecord));
    record.chart_ = std::move(chart);
    return record;
}

void CompositeRecord::TakeBaseRecord(WideString baseRecord) {
    if (PlainMarkedChartTakes(baseRecord, chart_text::kElement)) {
        base_ = std::move(baseRecord);
        return;
    }
    AppendBaseRecordPart(base_, baseRecord);
    baseIsPart_ = true;
}

WideString CompositeRecord::Text() const {
    WideString record = kCompositeHead;
    if (baseIsPart_) {
        record += base_;
    } else {
        AppendBaseRecordPart(record, base_);
    }
    AppendChartPart(record, chart_);
    record += kCompositeTail;
    return record;
}

bool CompositeRecord::WriteAnsiInto(char* buffer) const {
    const WideString* day = chart_.DayRecord();
    if (baseIsPart_ || day == nullptr || !AnsiEncodesStraight() ||
        !PlainMarkedChartTakes(*day, chart_text::kMarkedElement)) {
        return false;
    }
    WriteAnsiStraight(buffer, [&](Utf16Sink& out) {
        out.Put(kCompositeHead, std::size(kCompositeHead) - 1);
        WritePlainMarkedChart(base_, out, chart_text::kElement);
        WritePlainMarkedChart(*day, out, chart_text::kMarkedElement);
        out.Put(kCompositeTail, std::size(kCompositeTail) - 1);
    });
    return true;
}

}  // namespace emrclient
