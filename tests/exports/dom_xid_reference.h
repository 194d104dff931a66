// GetXidData2's search as it was made first, kept as the model the one-pass reader is checked
// against: the library's parse into a DOM tree (up to the first fatal error), then a walk in
// document order for the first element whose xid attribute equals the value, and that
// element's getTextContent.
#pragma once

#include <xercesc/dom/DOMElement.hpp>

#include <optional>

#include "platform/wide_string.h"
#include "text/xml_buffer_document.h"

namespace emrclient::testing {

inline xercesc::DOMNode* ReferenceNextInDocumentOrder(xercesc::DOMNode* node,
                                                      const xercesc::DOMNode* root) {
    if (xercesc::DOMNode* child = node->getFirstChild()) {
        return child;
    }
    for (; node != root; node = node->getParentNode()) {
        if (xercesc::DOMNode* sibling = node->getNextSibling()) {
            return sibling;
        }
    }
    return nullptr;
}

// Nothing when the parse gives no document or no document element; otherwise the text content
// of the first match, empty when none matches.
inline std::optional<WideString> DomXidReference(const WideString& text, const WideString& value) {
    using namespace xercesc;
    XmlBufferDocument holder(text);
    DOMDocument* document = holder.GetDocument();
    if (document == nullptr || document->getDocumentElement() == nullptr) {
        return std::nullopt;
    }
    DOMElement* root = document->getDocumentElement();
    for (DOMNode* node = root; node != nullptr; node = ReferenceNextInDocumentOrder(node, root)) {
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

}  // namespace emrclient::testing
