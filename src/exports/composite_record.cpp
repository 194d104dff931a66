#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include "exports/dom_writer.h"
#include "exports/record_fetches.h"
#include "exports/root_rename.h"
#include "text/xml_buffer_document.h"

namespace emrclient {

using namespace xercesc;

namespace {

constexpr const char16_t* kCompositeHead = u"<?xml version=\"1.0\" encoding=\"utf-16\"?><root>";
constexpr const char16_t* kCompositeTail = u"</root>";

// Appends the part's document element, its root elements renamed to sub_root so that only the
// wrapper is named root; a part that gives no document element is left out.
void AppendSubDocument(WideString& body, const WideString& part, DomWriter& writer) {
    XmlBufferDocument holder(part);
    DOMDocument* document = holder.GetDocument();
    if (document == nullptr || document->getDocumentElement() == nullptr) {
        return;
    }
    WideString text = writer.Write(*document->getDocumentElement());
    RenameRootElements(text);
    body += text;
}

}  // namespace

WideString FetchCompositeRecord(const WideString& server, const WideString& patientId,
                                const WideString& residenceNo) {
    DomWriter writer;
    WideString body;
    AppendSubDocument(body, FetchRecordXml(server, residenceNo, u"2"), writer);
    AppendSubDocument(body, FetchTemperatureRecord(server, patientId, residenceNo), writer);
    return kCompositeHead + body + kCompositeTail;
}

}  // namespace emrclient
