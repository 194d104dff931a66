// SPDX-License-Identifier: Apache-2.0
// SaxBufferReader: a handler's Stop ends the parse between tokens, and the reader serves the
// next parse; the observers see the declaration and every report of a problem.
#include "text/sax_buffer_reader.h"

#include <gtest/gtest.h>
#include <xercesc/sax2/DefaultHandler.hpp>

#include <string>

namespace emrclient {
namespace {

using namespace xercesc;

// Counts start tags and stops at the one numbered stopAt (0: never).
class CountingHandler final : public DefaultHandler {
  public:
    SaxBufferReader* reader = nullptr;
    int stopAt = 0;
    int started = 0;
    int warnings = 0;
    int errors = 0;
    int fatalErrors = 0;

    void startElement(const XMLCh*, const XMLCh*, const XMLCh*, const Attributes&) override {
        if (++started == stopAt) {
            reader->Stop();
        }
    }
    void warning(const SAXParseException&) override { ++warnings; }
    void error(const SAXParseException&) override { ++errors; }
    void fatalError(const SAXParseException&) override { ++fatalErrors; }
};

SaxBufferReader::Outcome Parse(SaxBufferReader& reader, const std::string& text) {
    return reader.Parse(text.data(), static_cast<std::uint32_t>(text.size()));
}

TEST(SaxBufferReader, StopEndsTheParseAndTheReaderServesTheNext) {
    CountingHandler handler;
    SaxBufferReader reader(handler, handler, {&handler, nullptr, false});
    handler.reader = &reader;
    handler.stopAt = 2;
    // The text is not well-formed after the point of the stop: nothing of it is read.
    EXPECT_EQ(Parse(reader, "<r><a/><b/><c/></r><junk"), SaxBufferReader::Outcome::Stopped);
    EXPECT_EQ(handler.started, 2);
    EXPECT_EQ(handler.fatalErrors, 0);
    EXPECT_TRUE(reader.reusable());

    handler.stopAt = 0;
    handler.started = 0;
    EXPECT_EQ(Parse(reader, "<r><a/><b/></r>"), SaxBufferReader::Outcome::Whole);
    EXPECT_EQ(handler.started, 3);
    EXPECT_EQ(Parse(reader, "<r><a></r>"), SaxBufferReader::Outcome::Malformed);
    EXPECT_EQ(handler.fatalErrors, 1);
}

TEST(SaxBufferReader, ObserversSeeTheDeclarationAndTheWarnings) {
    CountingHandler handler;
    std::u16string version;
    SaxBufferReader reader(handler, handler,
                           {&handler, [&version](const XMLCh* seen) { version = seen; }, false});
    // An attribute declared twice is worth a warning.
    EXPECT_EQ(Parse(reader,
                    "<?xml version=\"1.0\"?><!DOCTYPE r [<!ATTLIST r a CDATA #IMPLIED>"
                    "<!ATTLIST r a CDATA #IMPLIED>]><r/>"),
              SaxBufferReader::Outcome::Whole);
    EXPECT_EQ(version, u"1.0");
    EXPECT_EQ(handler.warnings, 1);
    EXPECT_EQ(handler.fatalErrors, 0);
}

}  // namespace
}  // namespace emrclient
