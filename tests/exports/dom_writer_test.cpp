#include "exports/dom_writer.h"

#include <gtest/gtest.h>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMText.hpp>

#include <memory>

namespace emrclient {
namespace {

using namespace xercesc;

struct DocumentRelease {
    void operator()(DOMDocument* document) const { document->release(); }
};

std::unique_ptr<DOMDocument, DocumentRelease> Document(const char16_t* text) {
    DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
    std::unique_ptr<DOMDocument, DocumentRelease> document(implementation->createDocument());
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

// A text that XML cannot carry gives no text from the writer: the fetch fails as a whole
// instead of leaving a part out of the record.
TEST(DomWriter, NoTextIsAFailureNotAnEmptyPart) {
    auto document = Document(u"\u0001");
    DomWriter writer;
    EXPECT_ANY_THROW(writer.Write(*document));
}

}  // namespace
}  // namespace emrclient
