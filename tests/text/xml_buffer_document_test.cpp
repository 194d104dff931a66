#include "text/xml_buffer_document.h"

#include <gtest/gtest.h>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNodeList.hpp>

#include <string>

namespace emrclient {
namespace {

WideString RootText(xercesc::DOMDocument* document) {
    if (document == nullptr || document->getDocumentElement() == nullptr) {
        return u"<none>";
    }
    return document->getDocumentElement()->getTextContent();
}

TEST(XmlBufferDocument, ParsesOnce) {
    WideString text = u"<r>x</r>";
    XmlBufferDocument holder(text);
    xercesc::DOMDocument* first = holder.GetDocument();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(holder.GetDocument(), first);
}

TEST(XmlBufferDocument, OwnUtf16ParsesWhateverTheDeclarationSays) {
    const WideString texts[] = {
        u"<?xml version=\"1.0\" encoding=\"utf-16\"?><r>\u4E2D</r>",
        u"<r>\u4E2D</r>",
        u"<?xml version=\"1.0\" encoding=\"utf-8\"?><r>\u4E2D</r>",
        u"<?xml version=\"1.0\" encoding=\"GBK\"?><r>\u4E2D</r>",
        u"<?xml version=\"1.0\"?><r>\u4E2D</r>",
    };
    for (const WideString& text : texts) {
        XmlBufferDocument holder(text);
        EXPECT_EQ(RootText(holder.GetDocument()), u"\u4E2D");
    }
}

TEST(XmlBufferDocument, ReplyBytesAreDetected) {
    const std::string utf8 = "<soap:Envelope xmlns:soap=\"urn:x\">\xE4\xB8\xAD</soap:Envelope>";
    XmlBufferDocument holder(utf8.data(), static_cast<std::uint32_t>(utf8.size()),
                             XmlBufferDocument::Encoding::Detect);
    EXPECT_EQ(RootText(holder.GetDocument()), u"\u4E2D");
}

TEST(XmlBufferDocument, ParsesInPlaceWithoutTheTerminator) {
    // Only byteLength bytes are read: what follows in memory is not part of the text.
    const std::string bytes = "<r>a</r>garbage";
    XmlBufferDocument holder(bytes.data(), 8, XmlBufferDocument::Encoding::Detect);
    EXPECT_EQ(RootText(holder.GetDocument()), u"a");
}

TEST(XmlBufferDocument, EmptyTextGivesNoDocumentElement) {
    WideString text;
    XmlBufferDocument holder(text);
    xercesc::DOMDocument* document = nullptr;
    try {
        document = holder.GetDocument();
    } catch (...) {
    }
    EXPECT_TRUE(document == nullptr || document->getDocumentElement() == nullptr);
}

struct MalformedCase {
    const char* text;
    // What the tree built up to the first fatal error holds.
    const char16_t* partialRootText;
};

// Malformed::NoDocument refuses the partial tree a text that is not well-formed leaves; the
// default keeps it, as the host's texts have always been read.
TEST(XmlBufferDocument, TextThatIsNotWellFormedGivesNoDocumentOnlyWhenAsked) {
    const MalformedCase cases[] = {
        {"<r><v>1</v>", u"1"},         {"<r><v>12", u"12"},           {"<r><v>1</q></r>", u"1"},
        {"<r><v>1</v></r>junk", u"1"}, {"<r><v>&nbsp;</v></r>", u""}, {"<r><p:v>1</p:v></r>", u""},
    };
    for (const MalformedCase& c : cases) {
        const std::string text = c.text;
        const auto length = static_cast<std::uint32_t>(text.size());
        XmlBufferDocument partial(text.data(), length, XmlBufferDocument::Encoding::Detect);
        EXPECT_EQ(RootText(partial.GetDocument()), c.partialRootText) << c.text;
        XmlBufferDocument whole(text.data(), length, XmlBufferDocument::Encoding::Detect,
                                XmlBufferDocument::Malformed::NoDocument);
        EXPECT_EQ(whole.GetDocument(), nullptr) << c.text;
    }
    const std::string wellFormed = "<?xml version=\"1.0\"?><r><v>1</v></r>\r\n<!-- end -->";
    XmlBufferDocument whole(wellFormed.data(), static_cast<std::uint32_t>(wellFormed.size()),
                            XmlBufferDocument::Encoding::Detect,
                            XmlBufferDocument::Malformed::NoDocument);
    EXPECT_EQ(RootText(whole.GetDocument()), u"1");
}

}  // namespace
}  // namespace emrclient

namespace emrclient {
namespace {

WideString Nested(unsigned depth) {
    WideString text;
    for (unsigned i = 0; i < depth; ++i) {
        text += u"<a>";
    }
    text += u"x";
    for (unsigned i = 0; i < depth; ++i) {
        text += u"</a>";
    }
    return text;
}

TEST(XmlBufferDocument, DeepNestingGivesNoDocument) {
    const WideString tooDeep = Nested(1500);
    XmlBufferDocument deep(tooDeep);
    EXPECT_EQ(deep.GetDocument(), nullptr);
    const WideString deepButUsual = Nested(900);
    XmlBufferDocument usual(deepButUsual);
    EXPECT_EQ(RootText(usual.GetDocument()), u"x");
}

TEST(XmlBufferDocument, DepthCountsNestingNotElements) {
    WideString wide = u"<r>";
    for (int i = 0; i < 5000; ++i) {
        wide += u"<a><b/></a>";
    }
    wide += u"</r>";
    XmlBufferDocument holder(wide);
    ASSERT_NE(holder.GetDocument(), nullptr);
    EXPECT_EQ(holder.GetDocument()->getDocumentElement()->getChildNodes()->getLength(), 5000u);
}

}  // namespace
}  // namespace emrclient
