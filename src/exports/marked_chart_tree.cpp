// SPDX-License-Identifier: Apache-2.0
#include "exports/marked_chart_tree.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNodeList.hpp>

#include <vector>

#include "text/dom_writer.h"
#include "text/xml_buffer_document.h"

namespace emrclient {

using namespace xercesc;

namespace {

constexpr char16_t kMarkName[] = u"xid";

// Marks every element with xid = its tag name. The elements are collected before the first
// change: a live list restarts its walk after every change of the document, which would make
// the marking quadratic in the number of elements.
void MarkElements(DOMDocument& document) {
    DOMNodeList* all = document.getElementsByTagName(u"*");
    const XMLSize_t count = all->getLength();
    std::vector<DOMElement*> elements;
    elements.reserve(count);
    for (XMLSize_t i = 0; i < count; ++i) {
        DOMNode* node = all->item(i);
        if (node->getNodeType() == DOMNode::ELEMENT_NODE) {
            elements.push_back(static_cast<DOMElement*>(node));
        }
    }
    for (DOMElement* element : elements) {
        element->setAttribute(kMarkName, element->getTagName());
    }
}

}  // namespace

bool WriteMarkedChartByTree(const WideString& dayRecord, Utf16Sink& out) {
    XmlBufferDocument holder(dayRecord);
    DOMDocument* day = holder.GetDocument();
    if (day == nullptr) {
        return false;
    }
    // The marks and the writing grow with the tree: they stay under the parse's bound, and a
    // chart they would take past it fails the call instead of taking the host's memory.
    holder.BoundFurtherWork();
    MarkElements(*day);
    DomWriter().Write(*day, out);
    return true;
}

}  // namespace emrclient
