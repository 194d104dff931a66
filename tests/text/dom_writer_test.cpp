// SPDX-License-Identifier: Apache-2.0
#include "text/dom_writer.h"

#include <gtest/gtest.h>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMText.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>

#include <string>

#include "text/conversions.h"
#include "text/xml_owned.h"

namespace emrclient {
namespace {

using namespace xercesc;

XmlOwned<DOMDocument> Document(const char16_t* text) {
    XmlOwned<DOMDocument> document(XmlImplementation().createDocument());
    DOMElement* root = document->createElement(u"root");
    root->appendChild(document->createTextNode(text));
    document->appendChild(root);
    return document;
}

TEST(DomWriter, WritesTheDocumentWithItsDeclaration) {
    auto document = Document(u"a<&\u4E2D");
    DomWriter writer;
    EXPECT_EQ(writer.Write(*document),
              u"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\" ?>"
              u"<root>a&lt;&amp;\u4E2D</root>");
    EXPECT_EQ(writer.Write(*document->getDocumentElement(), 4), u"<root>a&lt;&amp;\u4E2D</root>");
}

// Long enough for the writer to hand over its text in many pieces; the lead moves the
// surrogate pairs across the pieces' ends, which the writer puts wherever its buffer fills.
TEST(DomWriter, AnsiTextIsTheWholeTextEncoded) {
    for (std::size_t lead = 0; lead < 4; ++lead) {
        WideString text = u"<&" + WideString(lead, u'a');
        for (int i = 0; i < 20000; ++i) {
            text += u"\u4E2D\U0001F600\u0E01";
        }
        auto document = Document(text.c_str());
        DomWriter writer;
        std::string ansi;
        AnsiSink sink(ansi);
        writer.Write(*document, sink);
        sink.Finish();
        EXPECT_EQ(ansi, WideToAnsi(writer.Write(*document))) << "lead " << lead;
        EXPECT_GT(ansi.size(), 80000u);
    }
}

TEST(DomWriter, NoAnsiTextIsAFailureToo) {
    auto document = Document(u"\u0001");
    DomWriter writer;
    std::string ansi;
    AnsiSink sink(ansi);
    EXPECT_ANY_THROW(writer.Write(*document, sink));
}

// A text that XML cannot carry gives no text from the writer: the fetch fails as a whole
// instead of leaving a part out of the record.
TEST(DomWriter, NoTextIsAFailureNotAnEmptyPart) {
    auto document = Document(u"\u0001");
    DomWriter writer;
    EXPECT_ANY_THROW(writer.Write(*document));
}

// The request writer's use: bytes in the encoding named, and a failed write reported by the
// result with what was written before it kept.
TEST(DomWriter, WriteToGivesTheBytesAndReportsAFailedWrite) {
    DomWriter writer;
    MemBufFormatTarget target;
    EXPECT_TRUE(writer.WriteTo(*Document(u"\u4E2D"), target, u"utf-8"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen()),
              "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\" ?>"
              "<root>\xE4\xB8\xAD</root>");

    target.reset();
    EXPECT_FALSE(writer.WriteTo(*Document(u"a\u0001"), target, u"utf-8"));
    const std::string partial(reinterpret_cast<const char*>(target.getRawBuffer()),
                              target.getLen());
    EXPECT_EQ(partial.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"", 0), 0u) << partial;
}

}  // namespace
}  // namespace emrclient
