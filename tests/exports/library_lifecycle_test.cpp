// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <cstring>

#include "support/host_buffer.h"
#include "support/host_library.h"

namespace emrclient::testing {
namespace {

void UseLibraryOnce() {
    HostLibrary library;
    HostBuffer buffer;
    ASSERT_EQ(library.GetXidData2()("<t xid=\"1\">ok</t>", "1", buffer.data()), 1);
    EXPECT_TRUE(buffer.Holds("ok"));
}

TEST(LibraryLifecycle, LoadUseUnloadTwice) {
    UseLibraryOnce();
    UseLibraryOnce();
}

// Parses a small document with the host's own use of Xerces-C.
bool HostCanParse() {
    static const char kXml[] = "<h>host</h>";
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(kXml), std::strlen(kXml),
                                      "host");
    xercesc::XercesDOMParser parser;
    parser.parse(source);
    xercesc::DOMDocument* document = parser.getDocument();
    return document != nullptr && document->getDocumentElement() != nullptr &&
           std::u16string(document->getDocumentElement()->getTextContent()) == u"host";
}

// Xerces-C counts its initialisations and its memory manager exists only while the count is
// above zero. The host's own initialisation must be the only one besides the library's: a
// second one (a test main that initialises Xerces-C, say) would keep Xerces-C alive through a
// Terminate too many at unload, and the test would pass over exactly the fault it is for.
TEST(LibraryLifecycle, HostKeepsItsXercesAfterUnload) {
    ASSERT_EQ(xercesc::XMLPlatformUtils::fgMemoryManager, nullptr)
        << "Xerces-C is initialised before the host initialises it";
    xercesc::XMLPlatformUtils::Initialize();
    ASSERT_TRUE(HostCanParse());
    UseLibraryOnce();
    EXPECT_TRUE(HostCanParse());
    UseLibraryOnce();
    EXPECT_TRUE(HostCanParse());
    xercesc::XMLPlatformUtils::Terminate();
    // The library took back every initialisation it made, so the host's Terminate ended it.
    EXPECT_EQ(xercesc::XMLPlatformUtils::fgMemoryManager, nullptr);
}

}  // namespace
}  // namespace emrclient::testing
