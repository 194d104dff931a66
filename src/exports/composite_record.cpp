// SPDX-License-Identifier: Apache-2.0
#include "exports/composite_record.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include "exports/record_fetches.h"
#include "exports/root_rename.h"
#include "exports/temperature_chart.h"
#include "text/dom_writer.h"
#include "text/xml_buffer_document.h"

namespace emrclient {

using namespace xercesc;

namespace {

constexpr char16_t kCompositeHead[] = u"<?xml version=\"1.0\" encoding=\"utf-16\"?><root>";
constexpr char16_t kCompositeTail[] = u"</root>";
// The base record's type in the composite record.
constexpr char16_t kBaseRecordType[] = u"2";

// Appends the part's document element, its root elements renamed to sub_root; a part that
// gives no document element is left out.
void AppendSubDocument(WideString& body, const WideString& part, DomWriter& writer) {
    XmlBufferDocument holder(part);
    DOMDocument* document = holder.GetDocument();
    if (document == nullptr || document->getDocumentElement() == nullptr) {
        return;
    }
    // Writing the part stays under its parse's bound.
    holder.BoundFurtherWork();
    WideString text = writer.Write(*document->getDocumentElement());
    RenameRootElements(text);
    body += text;
}

}  // namespace

// The chart is written as text and parsed again, like the base record, so both parts go
// through the same steps. Its own document is gone before the text is parsed.
WideString FetchCompositeRecord(const WideString& server, const WideString& patientId,
                                const WideString& residenceNo, CallTrace* trace) {
    DomWriter writer;
    WideString body;
    AppendSubDocument(body, FetchRecordXml(server, residenceNo, kBaseRecordType, trace), writer);
    const WideString chart =
        TemperatureChart::Fetch(server, patientId, residenceNo, trace).WriteUtf16();
    AppendSubDocument(body, chart, writer);
    return kCompositeHead + body + kCompositeTail;
}

}  // namespace emrclient
