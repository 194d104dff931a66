// SPDX-License-Identifier: Apache-2.0
#include "text/xml_buffer_document.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNodeList.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/amplifying_texts.h"
#include "support/bounded_child.h"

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

// A parse is bounded at 64 MiB for such texts; held to 1 GiB, an unbounded one would end
// with Xerces-C's allocation failure, or with a document.
constexpr std::size_t kBoundedGrowth = std::size_t{256} << 20;

WideString Widen(const std::string& ascii) {
    return WideString(ascii.begin(), ascii.end());
}

TEST(XmlBufferDocument, AmplifyingEntitiesGiveNoDocument) {
    using testing::ChildReport;
    for (const testing::AmplifyingText& text : testing::AmplifyingTexts()) {
        const WideString wide = Widen(text.xml);
        const ChildReport report = testing::RunBounded([&] {
            XmlBufferDocument holder(wide);
            std::string outcome = holder.GetDocument() == nullptr ? "none" : "document";
            // A second call parses again, with a parser of its own, and stops again.
            outcome += holder.GetDocument() == nullptr ? " none" : " document";
            return outcome;
        });
        ASSERT_TRUE(report.finished) << text.name << ": " << report.failure;
        EXPECT_EQ(report.text, "none none") << text.name;
        if (!testing::kSanitizedBuild) {
            EXPECT_LT(report.residentGrowth, kBoundedGrowth) << text.name;
        }
    }
}

TEST(XmlBufferDocument, EntitiesWithinTheBoundStillExpand) {
    // The nested form over a leaf of 100 characters: 656,100 characters, a few MiB of DOM.
    std::string xml = "<!DOCTYPE r [<!ENTITY l0 \"" + std::string(100, 'x') + "\">";
    for (int level = 1; level <= 4; ++level) {
        std::string body;
        for (int k = 0; k < 9; ++k) {
            body += "&l" + std::to_string(level - 1) + ";";
        }
        xml += "<!ENTITY l" + std::to_string(level) + " \"" + body + "\">";
    }
    xml += "]><r>&l4;</r>";
    const WideString text = Widen(xml);
    XmlBufferDocument holder(text);
    const WideString content = RootText(holder.GetDocument());
    EXPECT_EQ(content.size(), 656100u);
    EXPECT_EQ(content.find_first_not_of(u'x'), WideString::npos);
}

TEST(XmlBufferDocument, DensestTextsWithoutEntitiesParse) {
    // An empty element and a character, over and over, in UTF-8: the most DOM a byte of text
    // can ask for (79 bytes a byte), past the 64 MiB floor of the bound.
    std::string dense = "<r>";
    std::size_t pairs = 0;
    for (; dense.size() < (std::size_t{1} << 20); ++pairs) {
        dense += "<a/>x";
    }
    dense += "</r>";
    XmlBufferDocument holder(dense.data(), static_cast<std::uint32_t>(dense.size()),
                             XmlBufferDocument::Encoding::Detect);
    xercesc::DOMDocument* document = holder.GetDocument();
    ASSERT_NE(document, nullptr);
    ASSERT_NE(document->getDocumentElement(), nullptr);
    EXPECT_EQ(document->getDocumentElement()->getChildNodes()->getLength(), 2 * pairs);
}

// A file of the temporary directory holding content, removed with this object.
class LocalFile {
  public:
    explicit LocalFile(const std::string& content) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "emrclient-resource-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) {
            return;
        }
        path_ = std::filesystem::absolute(pattern).string();
        written_ =
            ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
        ::close(fd);
    }
    ~LocalFile() {
        if (!path_.empty()) {
            std::remove(path_.c_str());
        }
    }
    LocalFile(const LocalFile&) = delete;
    LocalFile& operator=(const LocalFile&) = delete;

    bool ready() const { return written_; }
    std::string Url() const { return "file://" + path_; }

  private:
    std::string path_;
    bool written_ = false;
};

TEST(XmlBufferDocument, TheResolverAloneKeepsLocalFilesOut) {
    struct ResourceCase {
        const char* name;
        // The file's content, which holds LOADED when it is read.
        std::string content;
        // The text before and after the file's URL.
        std::string head;
        std::string tail;
    };
    const ResourceCase cases[] = {
        {"external entity", "LOADED", "<!DOCTYPE r [<!ENTITY e SYSTEM \"", "\">]><r>[&e;]</r>"},
        {"external DTD", "<!ENTITY e \"LOADED\">", "<!DOCTYPE r SYSTEM \"", "\"><r>[&e;]</r>"},
    };
    for (const ResourceCase& c : cases) {
        LocalFile file(c.content);
        ASSERT_TRUE(file.ready()) << c.name;
        const WideString text = Widen(c.head + file.Url() + c.tail);
        XmlBufferDocument holder(text);
        holder.LeaveOnlyTheResolverForTests();
        // The writer gives an entity reference as written, so the content is read as text.
        WideString content = u"<none>";
        try {
            content = RootText(holder.GetDocument());
        } catch (...) {
            content = u"<exception>";
        }
        EXPECT_EQ(content.find(u"LOADED"), WideString::npos) << c.name;
    }
}

}  // namespace
}  // namespace emrclient

namespace emrclient {
namespace {

// Sets an attribute of growing length on the root until an allocation fails, and gives what
// the document held when it stopped. More than twice the bound held means nothing stopped it.
std::size_t HeldWhenMarkingStops(XmlBufferDocument& holder, xercesc::DOMDocument& document,
                                 std::size_t bound) {
    xercesc::DOMElement* root = document.getDocumentElement();
    const WideString value(1 << 20, u'v');
    for (unsigned i = 0;; ++i) {
        WideString name = u"m";
        for (char digit : std::to_string(i)) {
            name += static_cast<char16_t>(digit);
        }
        try {
            root->setAttribute(name.c_str(), value.c_str());
        } catch (const xercesc::OutOfMemoryException&) {
            return holder.HeldBytesForTests();
        }
        if (holder.HeldBytesForTests() > 2 * bound) {
            return holder.HeldBytesForTests();
        }
    }
}

// The work after the parse that grows with the tree (a chart's marks, its writing) stays
// under the parse's bound, the tree's own bytes counted.
TEST(XmlBufferDocument, WorkOnTheTreeAfterTheParseStaysUnderTheBound) {
    const WideString text = u"<r><a/><b/></r>";
    XmlBufferDocument holder(text);
    xercesc::DOMDocument* document = holder.GetDocument();
    ASSERT_NE(document, nullptr);
    holder.BoundFurtherWork();
    const std::size_t bound =
        ParseMemoryBudget::BoundFor(static_cast<std::uint32_t>(text.size() * sizeof(char16_t)));
    EXPECT_LE(HeldWhenMarkingStops(holder, *document, bound), bound);
}

}  // namespace
}  // namespace emrclient
