// SPDX-License-Identifier: Apache-2.0
// The events of a text as the plain scanner delivers them and as Xerces-C's SAX2 reader
// delivers them, written down alike so the two can be compared: "<name" for a start tag, ">" for
// an end tag, "'text" for character data (adjacent pieces merged), "!" for anything else.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <xercesc/sax2/DefaultHandler.hpp>

#include "text/plain_xml_scanner.h"
#include "text/sax_buffer_reader.h"

namespace emrclient::testing {

using EventLog = std::vector<std::u16string>;

class EventRecorder final : public PlainXmlEvents, public xercesc::DefaultHandler {
  public:
    EventLog log;

    void StartElement(std::u16string_view name) override {
        log.push_back(u"<" + std::u16string(name));
    }
    void EndElement() override { log.push_back(u">"); }
    void Characters(std::u16string_view text) override { Text(text); }

    void startElement(const XMLCh*, const XMLCh*, const XMLCh* name,
                      const xercesc::Attributes&) override {
        StartElement(name);
    }
    void endElement(const XMLCh*, const XMLCh*, const XMLCh*) override { EndElement(); }
    void characters(const XMLCh* text, XMLSize_t length) override {
        Text(std::u16string_view(text, length));
    }
    void ignorableWhitespace(const XMLCh* text, XMLSize_t length) override {
        Text(std::u16string_view(text, length));
    }
    void comment(const XMLCh*, XMLSize_t) override { log.push_back(u"!"); }
    void processingInstruction(const XMLCh*, const XMLCh*) override { log.push_back(u"!"); }
    void startCDATA() override { log.push_back(u"!"); }

  private:
    void Text(std::u16string_view text) {
        if (log.empty() || log.back().empty() || log.back()[0] != u'\'') {
            log.push_back(u"'");
        }
        log.back().append(text);
    }
};

// The scanner's events, or nothing when it gave up.
inline std::optional<EventLog> ScannedEvents(std::string_view text) {
    EventRecorder recorder;
    PlainXmlScanner scanner;
    if (!scanner.Scan(text, recorder)) {
        return std::nullopt;
    }
    return recorder.log;
}

// The parser's events, or nothing when it did not read the text as a whole. Xerces-C must be
// initialised.
inline std::optional<EventLog> ParsedEvents(std::string_view text) {
    EventRecorder recorder;
    SaxBufferReader reader(recorder, recorder);
    if (reader.Parse(text.data(), static_cast<std::uint32_t>(text.size())) !=
        SaxBufferReader::Outcome::Whole) {
        return std::nullopt;
    }
    return recorder.log;
}

}  // namespace emrclient::testing
