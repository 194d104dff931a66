// GetXidData2: the text content of the first element whose xid attribute equals the value,
// found in the parsed document.
#include <xercesc/dom/DOMElement.hpp>

#include <algorithm>
#include <string>

#include "emrclient/emrclient.h"
#include "exports/call_log.h"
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

// The next node after node in document order within root's subtree, or null.
DOMNode* NextInDocumentOrder(DOMNode* node, const DOMNode* root) {
    if (DOMNode* child = node->getFirstChild()) {
        return child;
    }
    for (; node != root; node = node->getParentNode()) {
        if (DOMNode* sibling = node->getNextSibling()) {
            return sibling;
        }
    }
    return nullptr;
}

// The text content of the first element in document order whose xid equals value; empty when
// none does. An element without the attribute has the empty value. The walk visits the
// elements in the order of getElementsByTagName("*") without building the list.
WideString FindXidContent(DOMElement* root, const WideString& value) {
    for (DOMNode* node = root; node != nullptr; node = NextInDocumentOrder(node, root)) {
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
    // Every element of a document lies under its document element.
    DOMElement* root = document->getDocumentElement();
    if (root == nullptr) {
        return 0;
    }
    WideString content = FindXidContent(root, value);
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
    return emrclient::RunLoggedExport(
        emrclient::ExportCall::Xid("GetXidData2", xml), buffer, emrclient::FailureReport::Silent,
        [&] { return emrclient::ExtractXidValue2(xml, xid, buffer); });
}
