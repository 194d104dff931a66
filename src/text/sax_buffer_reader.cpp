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

SaxBufferReader::SaxBufferReader(ContentHandler& content, LexicalHandler& lexical) {
    LimitEntityExpansion(securityManager_);
    reader_.reset(XMLReaderFactory::createXMLReader(&budget_));
    MakeSafe(*reader_, securityManager_);
    reader_->setContentHandler(&content);
    reader_->setLexicalHandler(&lexical);
    reader_->setErrorHandler(&fatalErrorSeen_);
}

SaxBufferReader::~SaxBufferReader() = default;

bool SaxBufferReader::reusable() const {
    return !broken_ && budget_.heldBytes() <= settings::kPooledReaderMaxBytes;
}

SaxBufferReader::Outcome SaxBufferReader::Parse(const void* data, std::uint32_t byteLength) {
    MemBufInputSource source(static_cast<const XMLByte*>(data), byteLength, u"",
                             /*adoptBuffer=*/false);
    fatalErrorSeen_.resetErrors();
    // However the parse ends, what the reader allocates later is not the parse's.
    struct DisarmOnExit {
        ParseMemoryBudget& budget;
        ~DisarmOnExit() { budget.Disarm(); }
    } disarm{budget_};
    budget_.Arm(ParseMemoryBudget::BoundFor(byteLength));
    try {
        reader_->parse(source);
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
    return fatalErrorSeen_.seen() ? Outcome::Malformed : Outcome::Whole;
}

}  // namespace emrclient
