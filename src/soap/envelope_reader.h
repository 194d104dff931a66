// SPDX-License-Identifier: Apache-2.0
// The reply envelope read in one pass, with the outcomes of the DOM walk it replaces: the
// fault (SOAP:Fault first, else soap:Fault, the first in document order anywhere), the error
// header (when there is exactly one soap:Header), the single soap:Body with its single child,
// and one value per child node of that child, the nodes as a DOM parse makes them (adjacent
// character runs merged into one text node, each CDATA section, comment and processing
// instruction a node of its own), an element's value its text and CDATA below it.
//
// A plain envelope (text/plain_xml_scanner.h) is read without the general parser; the parser
// reads what the plain scanner gives up on, from the start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <xercesc/sax2/DefaultHandler.hpp>

#include "platform/settings.h"
#include "platform/wide_string.h"
#include "soap/param_map.h"
#include "text/plain_xml_scanner.h"
#include "text/sax_buffer_reader.h"
#include "text/xml_parse_safety.h"

namespace emrclient {

class EnvelopeReader final : public xercesc::DefaultHandler, private PlainXmlEvents {
  public:
    // Xerces-C must be initialised.
    EnvelopeReader();

    // Reads the envelope's bytes (their encoding detected) into results, or throws the
    // CCommException of the first check that fails: not well-formed, too deep or over its
    // memory bound (kBadEnvelope), a fault, the error header, no single Body, no single
    // response. Nothing of one call is kept for the next.
    void Read(const char* envelope, std::uint32_t byteLength, ResultList& results);

    // Whether the reader may be kept for another call: the parser may
    // (SaxBufferReader::reusable) and both readers together hold at most
    // settings::kPooledReaderMaxBytes.
    bool reusable() const {
        return reader_.reusable() && heldBytes() <= settings::kPooledReaderMaxBytes;
    }
    std::size_t heldBytes() const { return reader_.heldBytes() + plainScanner_.heldBytes(); }

    void startElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qualifiedName,
                      const xercesc::Attributes& attributes) override;
    void endElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qualifiedName) override;
    void characters(const XMLCh* chars, XMLSize_t length) override;
    void ignorableWhitespace(const XMLCh* chars, XMLSize_t length) override;
    void processingInstruction(const XMLCh* target, const XMLCh* data) override;
    void comment(const XMLCh* chars, XMLSize_t length) override;
    void startCDATA() override { inCdata_ = true; }
    void endCDATA() override { inCdata_ = false; }

  private:
    // The text content of the first element of one name: its text and CDATA below it.
    struct FirstElementText {
        bool found = false;
        // The element's depth while it is open, else 0.
        unsigned openDepth = 0;
        WideString text;
    };

    enum class NodeKind { Element, Text, Other };

    void Reset();
    // The plain scanner's events; the parser's handlers above pass theirs on to them.
    void StartElement(std::u16string_view qualifiedName) override;
    void EndElement() override;
    void Characters(std::u16string_view text) override;
    // A node whose parent is the open element at depth parent (0: none); data is its value
    // when it is a comment or a processing instruction.
    void ChildNode(unsigned parent, NodeKind kind, const XMLCh* data, std::size_t length);
    // True when the plain scanner read the whole envelope.
    bool ReadPlain(const char* envelope, std::uint32_t byteLength);
    // Throws the CCommException of the first check the envelope read fails, in the order of
    // the DOM walk; returns when it passes them all.
    void ThrowIfFailed() const;

    ElementDepth depth_;
    FirstElementText upperFault_;
    FirstElementText lowerFault_;
    FirstElementText header_;
    // Elements named soap:Header and soap:Body, counted up to 2.
    unsigned headers_ = 0;
    unsigned bodies_ = 0;
    // The first soap:Body's depth while it is open, and its child nodes, counted up to 2.
    unsigned bodyDepth_ = 0;
    unsigned bodyChildren_ = 0;
    // The Body's first child when it is an element: its depth while it is open.
    bool responseIsElement_ = false;
    unsigned responseDepth_ = 0;
    ResultList values_;
    // The envelope being read.
    std::string_view envelope_;
    bool inCdata_ = false;
    // The last event inside the innermost open element was character data outside CDATA: more
    // of it belongs to the same text node.
    bool lastWasText_ = false;
    PlainXmlScanner plainScanner_;
    // Last, as it refers to this handler.
    SaxBufferReader reader_;
};

}  // namespace emrclient
