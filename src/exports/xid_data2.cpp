// GetXidData2: the text content of the first element whose xid attribute equals the value,
// found in the parsed document.
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNodeList.hpp>

#include <algorithm>
#include <string>

#include "emrclient/emrclient.h"
#include "exports/export_frame.h"
#include "exports/normalize_xid_text.h"
#include "text/conversions.h"
#include "text/replace_all.h"
#include "text/xml_buffer_document.h"

namespace emrclient {

namespace {

using namespace xercesc;

// The longest text GetXidData2 writes, terminator not counted; cut by bytes.
constexpr std::string::size_type kMaxXid2Bytes = 2048;

// The text content of the first element in document order whose xid equals value; empty when
// none does. An element without the attribute has the empty value.
WideString FindXidContent(DOMNodeList& elements, const WideString& value) {
    const XMLSize_t count = elements.getLength();
    for (XMLSize_t i = 0; i < count; ++i) {
        DOMNode* node = elements.item(i);
        if (node->getNodeType() != DOMNode::ELEMENT_NODE) {
            continue;
        }
        auto* element = static_cast<DOMElement*>(node);
        if (value == element->getAttribute(u"xid")) {
            const XMLCh* content = element->getTextContent();
            return content != nullptr ? WideString(content) : WideString();
        }
    }
    return WideString();
}

std::int32_t ExtractXidValue2(const char* xml, const char* xid, char* buffer) {
    WideString text = AnsiToWide(xml);
    XmlBufferDocument holder(text);
    DOMDocument* document = holder.GetDocument();
    if (document == nullptr) {
        return 0;
    }
    WideString value = AnsiToWide(xid);
    ReplaceAll(value, u" ", u"");
    DOMNodeList* elements = document->getElementsByTagName(u"*");
    if (elements == nullptr || elements->getLength() == 0) {
        return 0;
    }
    WideString content = FindXidContent(*elements, value);
    RemoveScriptTags(content);
    NormalizeXidText(content);
    std::string narrowed = WideToAnsi(content);
    narrowed.resize(std::min(narrowed.size(), kMaxXid2Bytes));
    CopyResult(buffer, narrowed);
    return 1;
}

}  // namespace

}  // namespace emrclient

extern "C" EMRCLIENT_API int32_t EMRCLIENT_CALL GetXidData2(const char* xml, const char* xid,
                                                            char* buffer) {
    return emrclient::RunExport(buffer, emrclient::FailureReport::Silent, [&] {
        return emrclient::ExtractXidValue2(xml, xid, buffer);
    });
}
