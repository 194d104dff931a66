// SPDX-License-Identifier: Apache-2.0
// Reads an XML text in one pass with a SAX2 reader made once and used for many parses, under the
// same safety settings as the DOM parser (text/xml_parse_safety.h) and the same per-parse
// memory bound (text/parse_memory_budget.h). The parse is progressive, one token at a time, so
// a handler that has seen enough ends it with Stop instead of an exception through the parser.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include <xercesc/framework/XMLDocumentHandler.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax2/ContentHandler.hpp>
#include <xercesc/sax2/LexicalHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include "text/parse_memory_budget.h"

namespace emrclient {

class SaxBufferReader {
  public:
    // How a parse ended.
    enum class Outcome {
        // The whole text was read.
        Whole,
        // A fatal error (the text is not well-formed, or refers to what a parse may not load).
        Malformed,
        // The handler threw ElementDepth::TooDeep.
        TooDeep,
        // The parse would have held more than its bound (settings::kParseMemory*).
        OverBudget,
        // A handler called Stop.
        Stopped,
    };

    // What a reader may tell besides the content and lexical events.
    struct Observers {
        // Told of every warning, error and fatal error; the scanner still stops at the first
        // fatal error.
        xercesc::ErrorHandler* errors = nullptr;
        // Told of the XML declaration's version (empty when it names none, not called when
        // there is no declaration), which the SAX2 handlers never see.
        std::function<void(const XMLCh* version)> declaration;
        // Whether SourceOffset may be asked (Xerces-C counts the offsets only when asked to).
        bool sourceOffsets = false;
        // Told of the scanner's own events, as a DOM parser builds its tree from them: the
        // declaration whole, every attribute as written (namespace declarations too) and
        // each CDATA section's text as one call. Instead of declaration, not beside it.
        xercesc::XMLDocumentHandler* documentEvents = nullptr;
    };

    // The handlers are fixed for the reader's life, and so are its features; they must
    // outlive it. Xerces-C must be initialised.
    SaxBufferReader(xercesc::ContentHandler& content, xercesc::LexicalHandler& lexical,
                    const Observers& observers);
    SaxBufferReader(xercesc::ContentHandler& content, xercesc::LexicalHandler& lexical)
        : SaxBufferReader(content, lexical, Observers{}) {}
    ~SaxBufferReader();
    SaxBufferReader(const SaxBufferReader&) = delete;
    SaxBufferReader& operator=(const SaxBufferReader&) = delete;

    // Parses byteLength bytes at data, their encoding detected from the bytes and the XML
    // declaration. The handlers see the events up to the end or the first fatal error. Other
    // exceptions of the parser, and of the handlers, pass to the caller.
    Outcome Parse(const void* data, std::uint32_t byteLength);
    // Parses the text of source under the bound of a text of boundBytes bytes.
    Outcome Parse(const xercesc::InputSource& source, std::uint32_t boundBytes);

    // From a handler: the parse ends once the event's token is read, as Outcome::Stopped.
    // Events of that token still reach the handlers.
    void Stop() { stopRequested_ = true; }
    // From a handler, with Observers::sourceOffsets: the offset in the source's bytes just
    // past what the parser has read.
    XMLFilePos SourceOffset() const { return reader_->getSrcOffset(); }

    // Whether the reader may serve another parse: not after a parse stopped by its memory
    // bound (the reader is left mid-parse), nor while it holds more than
    // settings::kPooledReaderMaxBytes.
    bool reusable() const;
    // Bytes the reader holds now.
    std::size_t heldBytes() const { return budget_.heldBytes(); }

  private:
    // Notes whether a parse met a fatal error, and passes every report on to the observer;
    // the scanner stops at the first fatal error.
    class FatalErrorSeen final : public xercesc::ErrorHandler {
      public:
        explicit FatalErrorSeen(xercesc::ErrorHandler* observer) : observer_(observer) {}
        void warning(const xercesc::SAXParseException& e) override;
        void error(const xercesc::SAXParseException& e) override;
        void fatalError(const xercesc::SAXParseException& e) override;
        void resetErrors() override { seen_ = false; }
        bool seen() const { return seen_; }

      private:
        xercesc::ErrorHandler* observer_;
        bool seen_ = false;
    };

    // Passes the XML declaration's version on; every other event of the scanner's own
    // interface is left to the SAX2 handlers.
    class DeclarationSeen final : public xercesc::XMLDocumentHandler {
      public:
        explicit DeclarationSeen(std::function<void(const XMLCh*)> observer)
            : observer_(std::move(observer)) {}
        void XMLDecl(const XMLCh* version, const XMLCh*, const XMLCh*, const XMLCh*) override;
        void docCharacters(const XMLCh*, XMLSize_t, bool) override {}
        void docComment(const XMLCh*) override {}
        void docPI(const XMLCh*, const XMLCh*) override {}
        void endDocument() override {}
        void endElement(const xercesc::XMLElementDecl&, unsigned int, bool, const XMLCh*) override {
        }
        void endEntityReference(const xercesc::XMLEntityDecl&) override {}
        void ignorableWhitespace(const XMLCh*, XMLSize_t, bool) override {}
        void resetDocument() override {}
        void startDocument() override {}
        void startElement(const xercesc::XMLElementDecl&, unsigned int, const XMLCh*,
                          const xercesc::RefVectorOf<xercesc::XMLAttr>&, XMLSize_t, bool,
                          bool) override {}
        void startEntityReference(const xercesc::XMLEntityDecl&) override {}

      private:
        std::function<void(const XMLCh*)> observer_;
    };

    // The tokens of one parse, up to its end, its first fatal error or a Stop.
    Outcome ParseTokens(const xercesc::InputSource& source);

    // Declared before the reader, which refers to them and must go first.
    ParseMemoryBudget budget_;
    xercesc::SecurityManager securityManager_;
    FatalErrorSeen fatalErrorSeen_;
    std::unique_ptr<DeclarationSeen> declarationSeen_;
    std::unique_ptr<xercesc::SAX2XMLReader> reader_;
    bool broken_ = false;
    bool stopRequested_ = false;
};

}  // namespace emrclient
