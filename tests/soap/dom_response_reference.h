// SPDX-License-Identifier: Apache-2.0
// The reply envelope parsed into a DOM tree and walked, as SoapProtocol11::ParseResponse did
// before it read the envelope in one pass: the reference that reader must match in every
// outcome (the values, or the CCommException's message, or the parser's own exception). Kept
// apart from the library's reader so that a change to either shows up in the differential
// tests. Xerces-C must be initialised.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include <xercesc/dom/DOMCharacterData.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/dom/DOMNodeList.hpp>

#include "soap/comm_exception.h"
#include "soap/messages.h"
#include "soap/soap_protocol.h"
#include "text/xml_buffer_document.h"

namespace emrclient::testing {

using namespace xercesc;

namespace dom_reference {

// The service reports its own errors in the SOAP header as this prefix and the message.
inline constexpr char16_t kErrorHeaderPrefix[] = u"error:00000:";
inline constexpr std::size_t kErrorHeaderPrefixLength = 12;

inline constexpr std::size_t kNotFound = std::string::npos;

// Only the position of the envelope matters: status line and headers are never read, and
// the upper-case form counts only when the usual one is absent.
inline std::size_t FindEnvelope(const std::string& reply) {
    std::size_t start = reply.find("<soap:Envelope");
    if (start == kNotFound) {
        start = reply.find("<SOAP:Envelope");
    }
    return start;
}

inline bool IsText(DOMNode::NodeType type) {
    return type == DOMNode::TEXT_NODE || type == DOMNode::CDATA_SECTION_NODE;
}

// Calls visit on every text and CDATA node below root, in document order. Comments and
// processing instructions add nothing to an element's text content, so they are not entered.
// The walk follows sibling and parent links instead of recursing, so a reply nested deeper
// than any stack allows is still read.
template <typename Visit>
void ForEachTextBelow(const DOMNode& root, Visit visit) {
    const DOMNode* node = root.getFirstChild();
    while (node != nullptr) {
        const DOMNode::NodeType type = node->getNodeType();
        if (IsText(type)) {
            visit(static_cast<const DOMCharacterData&>(*node));
        }
        const bool descend =
            type == DOMNode::ELEMENT_NODE || type == DOMNode::ENTITY_REFERENCE_NODE;
        if (descend && node->getFirstChild() != nullptr) {
            node = node->getFirstChild();
            continue;
        }
        while (node->getNextSibling() == nullptr) {
            node = node->getParentNode();
            if (node == &root) {
                return;
            }
        }
        node = node->getNextSibling();
    }
}

// The DOM's text content of a node, copied once into a string of its final length.
inline WideString TextContent(const DOMNode& node) {
    const DOMNode::NodeType type = node.getNodeType();
    if (IsText(type) || type == DOMNode::COMMENT_NODE) {
        const auto& data = static_cast<const DOMCharacterData&>(node);
        return WideString(data.getData(), data.getLength());
    }
    if (type != DOMNode::ELEMENT_NODE && type != DOMNode::ENTITY_REFERENCE_NODE) {
        const XMLCh* value = node.getNodeValue();
        return value != nullptr ? WideString(value) : WideString();
    }
    std::size_t length = 0;
    ForEachTextBelow(node, [&length](const DOMCharacterData& text) { length += text.getLength(); });
    WideString content;
    content.reserve(length);
    ForEachTextBelow(node, [&content](const DOMCharacterData& text) {
        content.append(text.getData(), text.getLength());
    });
    return content;
}

inline void ThrowOnFault(DOMDocument& document) {
    DOMNodeList* faults = document.getElementsByTagName(u"SOAP:Fault");
    if (faults->getLength() == 0) {
        faults = document.getElementsByTagName(u"soap:Fault");
    }
    if (faults->getLength() > 0) {
        throw CCommException(messages::kFaultPrefix + TextContent(*faults->item(0)));
    }
}

// A header counts only when it is the one header and holds more than the bare prefix.
inline void ThrowOnErrorHeader(DOMDocument& document) {
    DOMNodeList* headers = document.getElementsByTagName(u"soap:Header");
    if (headers->getLength() != 1) {
        return;
    }
    WideString text = TextContent(*headers->item(0));
    if (text.size() > kErrorHeaderPrefixLength &&
        text.compare(0, kErrorHeaderPrefixLength, kErrorHeaderPrefix) == 0) {
        throw CCommException(text.substr(kErrorHeaderPrefixLength));
    }
}

// The Body's one child node, whatever its name and namespace.
inline DOMNode& ResponseElement(DOMDocument& document) {
    DOMNodeList* bodies = document.getElementsByTagName(u"soap:Body");
    if (bodies->getLength() != 1) {
        throw CCommException(messages::kNoSingleBody);
    }
    DOMNodeList* children = bodies->item(0)->getChildNodes();
    if (children->getLength() != 1) {
        throw CCommException(messages::kNoSingleResponse);
    }
    return *children->item(0);
}

}  // namespace dom_reference

using namespace dom_reference;

inline void DomParseResponse(const std::string& reply, const WideString& method,
                             ResultList& results) {
    results.clear();
    const std::size_t start = FindEnvelope(reply);
    if (start == kNotFound) {
        throw CCommException(messages::kNoEnvelopePrefix + method);
    }
    // The cut starts at an element, after any XML declaration, so it is read as UTF-8. The
    // parser counts bytes in 32 bits; a longer envelope cannot be parsed at all.
    const std::size_t length = reply.size() - start;
    if (length > std::numeric_limits<std::uint32_t>::max()) {
        throw CCommException(messages::kBadEnvelope);
    }
    // An envelope that is not well-formed was cut or broken on its way: whatever tree the
    // parse built before the error is no reply.
    XmlBufferDocument envelope(reply.data() + start, static_cast<std::uint32_t>(length),
                               XmlBufferDocument::Encoding::Detect,
                               XmlBufferDocument::Malformed::NoDocument);
    DOMDocument* document = envelope.GetDocument();
    if (document == nullptr) {
        throw CCommException(messages::kBadEnvelope);
    }
    ThrowOnFault(*document);
    ThrowOnErrorHeader(*document);
    DOMNodeList* values = ResponseElement(*document).getChildNodes();
    const XMLSize_t count = values->getLength();
    results.reserve(count);
    for (XMLSize_t i = 0; i < count; ++i) {
        results.push_back(TextContent(*values->item(i)));
    }
}

}  // namespace emrclient::testing
