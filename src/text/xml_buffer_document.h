// SPDX-License-Identifier: Apache-2.0
// Parses an XML text lying in memory into a DOM document, once, and owns the parser (and with
// it the document).
#pragma once

#include <cstddef>
#include <cstdint>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMErrorHandler.hpp>
#include <xercesc/dom/DOMLSParser.hpp>
#include <xercesc/dom/DOMLSParserFilter.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include "platform/wide_string.h"
#include "text/parse_memory_budget.h"
#include "text/xml_owned.h"

namespace emrclient {

class XmlBufferDocument {
  public:
    // How the parser learns the text's encoding.
    enum class Encoding {
        // From the bytes and the XML declaration (a received reply).
        Detect,
        // The library's own UTF-16 in native byte order, whatever a declaration names.
        Utf16,
    };

    // What a text that is not well-formed gives.
    enum class Malformed {
        // The tree built up to the first fatal error.
        PartialDocument,
        // No document: a text that must be whole to mean anything (a reply envelope).
        NoDocument,
    };

    // The text must stay alive and unchanged until GetDocument has returned; it is parsed
    // where it lies, never copied.
    XmlBufferDocument(const void* data, std::uint32_t byteLength, Encoding encoding,
                      Malformed malformed = Malformed::PartialDocument);
    // Over a UTF-16 string of the library.
    explicit XmlBufferDocument(const WideString& text);
    ~XmlBufferDocument();

    XmlBufferDocument(const XmlBufferDocument&) = delete;
    XmlBufferDocument& operator=(const XmlBufferDocument&) = delete;

    // The parsed document, or null when the parse gave none: for a text whose elements nest
    // deeper than settings::kMaxElementDepth, for one whose parse would allocate more than its
    // bound (settings::kParseMemory*), and with Malformed::NoDocument for a text that is not
    // well-formed. Parses only while there is no document yet. Other exceptions of the parser
    // pass to the caller.
    xercesc::DOMDocument* GetDocument();

    // Puts what the document allocates from now on (attributes set, nodes made) under the
    // parse's bound again, the tree's bytes counted: past it an allocation fails with
    // Xerces-C's OutOfMemoryException. For work on the tree that grows with it, which would
    // otherwise take memory without bound. After GetDocument gave a document.
    void BoundFurtherWork();

    // For tests only: the next parse keeps external resources out by its resolver alone,
    // with Xerces-C's default resolution and the loading of external DTDs left on.
    void LeaveOnlyTheResolverForTests() { resolverAlone_ = true; }
    // For tests only: the bytes the parser and its document hold now.
    std::size_t HeldBytesForTests() const { return budget_.heldBytes(); }

  private:
    // Stops a parse whose elements nest too deep: the DOM's own walks (text content,
    // serialization) recurse once per level and would exhaust the caller's stack.
    class DepthLimit final : public xercesc::DOMLSParserFilter {
      public:
        void Reset() {
            depth_ = 0;
            exceeded_ = false;
        }
        bool exceeded() const { return exceeded_; }
        FilterAction startElement(xercesc::DOMElement*) override;
        FilterAction acceptNode(xercesc::DOMNode*) override;
        xercesc::DOMNodeFilter::ShowType getWhatToShow() const override;

      private:
        unsigned depth_ = 0;
        bool exceeded_ = false;
    };

    // Notes whether a parse met a fatal error; the parse goes on or stops as it would
    // without a handler.
    class FatalErrorSeen final : public xercesc::DOMErrorHandler {
      public:
        void Reset() { seen_ = false; }
        bool seen() const { return seen_; }
        bool handleError(const xercesc::DOMError& error) override;

      private:
        bool seen_ = false;
    };

    void MakeParser();
    // One parse under the budget; null when it gave no document.
    xercesc::DOMDocument* ParseWithinBudget(xercesc::DOMLSInput& input);

    const void* data_;
    std::uint32_t byteLength_;
    Encoding encoding_;
    Malformed malformed_;
    bool resolverAlone_ = false;
    // Declared before the parser: the parser refers to them and must go first. The budget is
    // the memory manager of the parser and of its document, which lives as long as the
    // parser.
    ParseMemoryBudget budget_;
    xercesc::SecurityManager securityManager_;
    DepthLimit depthLimit_;
    FatalErrorSeen fatalErrorSeen_;
    XmlOwned<xercesc::DOMLSParser> parser_;
    xercesc::DOMDocument* document_ = nullptr;
};

}  // namespace emrclient
