// SPDX-License-Identifier: Apache-2.0
#include "text/xml_buffer_document.h"

#include <xercesc/dom/DOMError.hpp>
#include <xercesc/dom/DOMLSException.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "platform/settings.h"
#include "text/native_utf16.h"
#include "text/xml_owned.h"
#include "text/xml_parse_safety.h"

namespace emrclient {

using namespace xercesc;

// Elements are counted when they open and when they are complete; the document element is
// not always reported, which leaves the count at most one short.
DOMLSParserFilter::FilterAction XmlBufferDocument::DepthLimit::startElement(DOMElement*) {
    if (++depth_ > settings::kMaxElementDepth) {
        exceeded_ = true;
        return FILTER_INTERRUPT;
    }
    return FILTER_ACCEPT;
}

DOMLSParserFilter::FilterAction XmlBufferDocument::DepthLimit::acceptNode(DOMNode*) {
    if (depth_ > 0) {
        --depth_;
    }
    return FILTER_ACCEPT;
}

DOMNodeFilter::ShowType XmlBufferDocument::DepthLimit::getWhatToShow() const {
    return DOMNodeFilter::SHOW_ELEMENT;
}

// Returning true leaves the decision to the scanner, which stops at the first fatal error
// exactly as it does when no handler is set.
bool XmlBufferDocument::FatalErrorSeen::handleError(const DOMError& error) {
    if (error.getSeverity() == DOMError::DOM_SEVERITY_FATAL_ERROR) {
        seen_ = true;
    }
    return true;
}

XmlBufferDocument::XmlBufferDocument(const void* data, std::uint32_t byteLength, Encoding encoding,
                                     Malformed malformed)
    : data_(data), byteLength_(byteLength), encoding_(encoding), malformed_(malformed) {
    LimitEntityExpansion(securityManager_);
}

XmlBufferDocument::XmlBufferDocument(const WideString& text)
    : XmlBufferDocument(text.data(), static_cast<std::uint32_t>(text.size() * sizeof(char16_t)),
                        Encoding::Utf16) {}

XmlBufferDocument::~XmlBufferDocument() = default;

void XmlBufferDocument::MakeParser() {
    // A parser from an earlier parse that gave no document is released first.
    parser_.reset();
    parser_.reset(XmlImplementation().createLSParser(DOMImplementationLS::MODE_SYNCHRONOUS, nullptr,
                                                     &budget_));
    MakeSafe(*parser_->getDomConfig(), securityManager_, resolverAlone_);
    depthLimit_.Reset();
    parser_->setFilter(&depthLimit_);
    if (malformed_ == Malformed::NoDocument) {
        fatalErrorSeen_.Reset();
        parser_->getDomConfig()->setParameter(XMLUni::fgDOMErrorHandler,
                                              static_cast<DOMErrorHandler*>(&fatalErrorSeen_));
    }
}

DOMDocument* XmlBufferDocument::GetDocument() {
    if (document_ != nullptr) {
        return document_;
    }
    MemBufInputSource source(static_cast<const XMLByte*>(data_), byteLength_, u"",
                             /*adoptBuffer=*/false);
    if (encoding_ == Encoding::Utf16) {
        // Named on the input source, the encoding wins over detection and over any encoding
        // a declaration in the text names.
        source.setEncoding(kNativeUtf16);
    }
    MakeParser();
    Wrapper4InputSource input(&source, /*adoptFlag=*/false);
    document_ = ParseWithinBudget(input);
    // The parser hands back the tree built up to a fatal error; with NoDocument it is refused.
    if (fatalErrorSeen_.seen()) {
        document_ = nullptr;
        parser_.reset();
    }
    return document_;
}

DOMDocument* XmlBufferDocument::ParseWithinBudget(DOMLSInput& input) {
    // However the parse ends, what the document allocates later is not the parse's.
    struct DisarmOnExit {
        ParseMemoryBudget& budget;
        ~DisarmOnExit() { budget.Disarm(); }
    } disarm{budget_};
    budget_.Arm(ParseMemoryBudget::BoundFor(byteLength_));
    DOMDocument* document = nullptr;
    try {
        document = parser_->parse(&input);
    } catch (const OutOfMemoryException&) {
        if (!budget_.exceeded()) {
            throw;
        }
    } catch (const DOMLSException&) {
        if (!depthLimit_.exceeded() && !budget_.exceeded()) {
            throw;
        }
    }
    if (budget_.exceeded()) {
        // The parser stopped inside the parse, or went on past an allocation that failed;
        // either way its tree is not the text's. Releasing the parser, and with it what it
        // built, gives the memory back now.
        budget_.Disarm();
        parser_.reset();
        return nullptr;
    }
    return document;
}

void XmlBufferDocument::BoundFurtherWork() {
    budget_.Arm(ParseMemoryBudget::BoundFor(byteLength_));
}

}  // namespace emrclient
