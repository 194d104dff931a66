// SPDX-License-Identifier: Apache-2.0
#include "text/sax_buffer_reader.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "platform/settings.h"
#include "text/xml_parse_safety.h"

namespace emrclient {

using namespace xercesc;

void SaxBufferReader::FatalErrorSeen::warning(const SAXParseException& e) {
    if (observer_ != nullptr) {
        observer_->warning(e);
    }
}

void SaxBufferReader::FatalErrorSeen::error(const SAXParseException& e) {
    if (observer_ != nullptr) {
        observer_->error(e);
    }
}

void SaxBufferReader::FatalErrorSeen::fatalError(const SAXParseException& e) {
    seen_ = true;
    if (observer_ != nullptr) {
        observer_->fatalError(e);
    }
}

void SaxBufferReader::DeclarationSeen::XMLDecl(const XMLCh* version, const XMLCh*, const XMLCh*,
                                               const XMLCh*) {
    observer_(version != nullptr ? version : u"");
}

SaxBufferReader::SaxBufferReader(ContentHandler& content, LexicalHandler& lexical,
                                 const Observers& observers)
    : fatalErrorSeen_(observers.errors) {
    LimitEntityExpansion(securityManager_);
    reader_.reset(XMLReaderFactory::createXMLReader(&budget_));
    MakeSafe(*reader_, securityManager_);
    reader_->setFeature(XMLUni::fgXercesCalculateSrcOfs, observers.sourceOffsets);
    reader_->setContentHandler(&content);
    reader_->setLexicalHandler(&lexical);
    reader_->setErrorHandler(&fatalErrorSeen_);
    // Only when asked for: the scanner then calls it for every event.
    if (observers.documentEvents != nullptr) {
        reader_->installAdvDocHandler(observers.documentEvents);
    } else if (observers.declaration) {
        declarationSeen_ = std::make_unique<DeclarationSeen>(observers.declaration);
        reader_->installAdvDocHandler(declarationSeen_.get());
    }
}

SaxBufferReader::~SaxBufferReader() = default;

bool SaxBufferReader::reusable() const {
    return !broken_ && budget_.heldBytes() <= settings::kPooledReaderMaxBytes;
}

SaxBufferReader::Outcome SaxBufferReader::Parse(const void* data, std::uint32_t byteLength) {
    MemBufInputSource source(static_cast<const XMLByte*>(data), byteLength, u"",
                             /*adoptBuffer=*/false);
    return Parse(source, byteLength);
}

SaxBufferReader::Outcome SaxBufferReader::Parse(const InputSource& source,
                                                std::uint32_t boundBytes) {
    fatalErrorSeen_.resetErrors();
    stopRequested_ = false;
    // However the parse ends, what the reader allocates later is not the parse's.
    struct DisarmOnExit {
        ParseMemoryBudget& budget;
        ~DisarmOnExit() { budget.Disarm(); }
    } disarm{budget_};
    budget_.Arm(ParseMemoryBudget::BoundFor(boundBytes));
    Outcome outcome = Outcome::Whole;
    try {
        outcome = ParseTokens(source);
    } catch (const OutOfMemoryException&) {
        // The reader is left mid-parse, its buffers in whatever state the failed allocation
        // found them.
        broken_ = true;
        if (!budget_.exceeded()) {
            throw;
        }
        return Outcome::OverBudget;
    } catch (const ElementDepth::TooDeep&) {
        return Outcome::TooDeep;
    }
    if (budget_.exceeded()) {
        // An allocation failed for the bound and the parser went on past it.
        broken_ = true;
        return Outcome::OverBudget;
    }
    return outcome;
}

SaxBufferReader::Outcome SaxBufferReader::ParseTokens(const InputSource& source) {
    XMLPScanToken token;
    // Ends the scan however it stops (a Stop, an exception of a handler), so the reader
    // closes the source and may serve the next parse. A scan that failed before it handed
    // out its token has nothing open, and the reset refuses that token with an exception.
    struct ResetOnExit {
        SAX2XMLReader& reader;
        XMLPScanToken& token;
        ~ResetOnExit() {
            try {
                reader.parseReset(token);
            } catch (...) {
            }
        }
    } reset{*reader_, token};
    bool more = reader_->parseFirst(source, token);
    while (more && !stopRequested_) {
        more = reader_->parseNext(token);
    }
    if (stopRequested_) {
        return Outcome::Stopped;
    }
    return fatalErrorSeen_.seen() ? Outcome::Malformed : Outcome::Whole;
}

}  // namespace emrclient
