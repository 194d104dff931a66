// SPDX-License-Identifier: Apache-2.0
// Reads an XML text lying in memory in one pass with a SAX2 reader made once and used for many
// parses, under the same safety settings as the DOM parser (text/xml_parse_safety.h) and the
// same per-parse memory bound (text/parse_memory_budget.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <xercesc/sax/ErrorHandler.hpp>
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
    };

    // The handlers are fixed for the reader's life, and so are its features; they must
    // outlive it. Xerces-C must be initialised.
    SaxBufferReader(xercesc::ContentHandler& content, xercesc::LexicalHandler& lexical);
    ~SaxBufferReader();
    SaxBufferReader(const SaxBufferReader&) = delete;
    SaxBufferReader& operator=(const SaxBufferReader&) = delete;

    // Parses byteLength bytes at data, their encoding detected from the bytes and the XML
    // declaration. The handlers see the events up to the end or the first fatal error. Other
    // exceptions of the parser, and of the handlers, pass to the caller.
    Outcome Parse(const void* data, std::uint32_t byteLength);

    // Whether the reader may serve another parse: not after a parse stopped by its memory
    // bound (the reader is left mid-parse), nor while it holds more than
    // settings::kPooledReaderMaxBytes.
    bool reusable() const;
    // Bytes the reader holds now.
    std::size_t heldBytes() const { return budget_.heldBytes(); }

  private:
    // Notes whether a parse met a fatal error; the scanner then stops at it.
    class FatalErrorSeen final : public xercesc::ErrorHandler {
      public:
        void warning(const xercesc::SAXParseException&) override {}
        void error(const xercesc::SAXParseException&) override {}
        void fatalError(const xercesc::SAXParseException&) override { seen_ = true; }
        void resetErrors() override { seen_ = false; }
        bool seen() const { return seen_; }

      private:
        bool seen_ = false;
    };

    // Declared before the reader, which refers to them and must go first.
    ParseMemoryBudget budget_;
    xercesc::SecurityManager securityManager_;
    FatalErrorSeen fatalErrorSeen_;
    std::unique_ptr<xercesc::SAX2XMLReader> reader_;
    bool broken_ = false;
};

}  // namespace emrclient
