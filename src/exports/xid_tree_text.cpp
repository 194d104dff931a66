// SPDX-License-Identifier: Apache-2.0
#include "exports/xid_tree_text.h"

#include <xercesc/dom/DOMElement.hpp>

#include "text/xml_buffer_document.h"

namespace emrclient {

namespace {

using namespace xercesc;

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

// An element without the attribute has the empty value. The walk visits the elements in the
// order of getElementsByTagName("*") without building the list.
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

}  // namespace

std::optional<WideString> FindXidTextInTree(const WideString& text, const WideString& value) {
    XmlBufferDocument holder(text);
    DOMDocument* document = holder.GetDocument();
    if (document == nullptr) {
        return std::nullopt;
    }
    // Every element of a document lies under its document element.
    DOMElement* root = document->getDocumentElement();
    if (root == nullptr) {
        return std::nullopt;
    }
    return FindXidContent(root, value);
}

}  // namespace emrclient
