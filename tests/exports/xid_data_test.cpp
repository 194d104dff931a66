// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/host_buffer.h"
#include "support/host_library.h"

namespace emrclient::testing {
namespace {

// Drives the library's GetXidData export through a table of texts and checks both the returned
// code and what lands in the caller's buffer. The cases pin down a search over raw text rather
// than a parsed document: a double-quoted match wins over an earlier single-quoted one, and
// content stops at the first closing tag. The fixture gives each test its own HostLibrary, and the
// loop gives each case its own buffer. A second test covers content that grows while being
// rewritten.
struct XidCase {
    const char* name;
    std::string xml;
    std::string xid;
    // 1 when content was written. The table expects 101 for a text with nothing left besides
    // spaces and script tags, 102 for a value of only spaces, 103 for no match, 104 for a
    // self-closing match and 105 where no content follows; an empty text is reported before an
    // empty value.
    int32_t code;
    // The bytes written on code 1; the buffer must stay untouched otherwise.
    std::optional<std::string> written;
};

// Texts are the caller's 8-bit bytes (code page 936).
const XidCase kCases[] = {
    {"plain", "<t xid=\"5\">12</t>", "5", 1, "12"},
    {"spaces dropped from content", "<t xid=\"5\">a b</t>", "5", 1, "ab"},
    {"spaces dropped from value", "<t xid=\"5\">12</t>", "5 ", 1, "12"},
    {"spaces around equals sign", "<t xid = \"5\">12</t>", "5", 1, "12"},
    {"value only spaces", "<t xid=\"5\">12</t>", "   ", 102, std::nullopt},
    {"empty text", "", "5", 101, std::nullopt},
    {"text only spaces and tags", "  <SUP></SUP> <SUB></SUB>", "5", 101, std::nullopt},
    {"empty text wins over empty value", "", "", 101, std::nullopt},
    {"single-quoted", "<t xid='5'>12</t>", "5", 1, "12"},
    {"double-quoted preferred", "<a xid='5'>s</a><b xid=\"5\">d</b>", "5", 1, "d"},
    {"self-closing", "<t xid=\"5\"/><u>x</u>", "5", 104, std::nullopt},
    {"empty element", "<t xid=\"5\"></t>", "5", 105, std::nullopt},
    {"no closing angle", "<t xid=\"5\"", "5", 105, std::nullopt},
    {"closing tag before content", "<t xid=\"5\"</b>>", "5", 105, std::nullopt},
    {"no closing tag later", "<t xid=\"5\">rest of it", "5", 1, "restofit"},
    {"child element", "<t xid=\"5\"><u>x</u>y</t>", "5", 1, "<u>x"},
    {"script tags", "<t xid=\"5\">m<SUP>2</SUP></t>", "5", 1, "m2"},
    {"escaped script tags", "<t xid=\"5\">m&lt;SUP&gt;2&lt;/SUP&gt;</t>", "5", 1, "m2"},
    {"fullwidth digits and colon", "<t xid=\"5\">\xA3\xB1\xA3\xB2\xA3\xBA\xA3\xB3\xA3\xB0</t>", "5",
     1, "12:30"},
    {"fullwidth hyphen", "<t xid=\"5\">\xA3\xAD\xA3\xB9</t>", "5", 1, "-9"},
    {"apostrophe", "<t xid=\"5\">it's</t>", "5", 1, "it\xA1\xAFs"},
    {"slash alone", "<t xid=\"5\">/</t>", "5", 1, ""},
    {"not found", "<t xid=\"6\">12</t>", "5", 103, std::nullopt},
    {"case-sensitive", "<t XID=\"5\">12</t>", "5", 103, std::nullopt},
    {"other attribute ending in xid", "<t myxid=\"5\">v</t><u xid=\"5\">w</u>", "5", 1, "v"},
    {"GBK content passes unchanged", "<t xid=\"5\">\xB4\xED\xCE\xF3</t>", "5", 1,
     "\xB4\xED\xCE\xF3"},
    {"GBK value", "<t xid=\"\xB4\xED\">v</t>", "\xB4\xED", 1, "v"},
    {"declaration is irrelevant", "<?xml version=\"1.0\"?><t xid=\"5\">12</t>", "5", 1, "12"},
};

class GetXidDataTest : public ::testing::Test {
  protected:
    HostLibrary library;
};

TEST_F(GetXidDataTest, Cases) {
    XidFunction getXidData = library.GetXidData();
    for (const XidCase& c : kCases) {
        // A new buffer per case, so bytes written by one case cannot spoil the untouched check of
        // the next.
        HostBuffer buffer;
        EXPECT_EQ(getXidData(c.xml.c_str(), c.xid.c_str(), buffer.data()), c.code) << c.name;
        // An expected empty string differs from no expectation: "slash alone" must write an empty
        // result, while an error code must write nothing.
        if (c.written) {
            EXPECT_TRUE(buffer.Holds(*c.written)) << c.name << ": " << buffer.Text();
        } else {
            EXPECT_TRUE(buffer.Untouched()) << c.name;
        }
    }
}

TEST_F(GetXidDataTest, WritesAtMostTwiceTheTextPlusOne) {
    // Only the apostrophe grows the content: one byte each.
    std::string xml = "<t xid=\"5\">" + std::string(1000, '\'');
    // The opening tag has 11 bytes, so the text has 1011 and the buffer 2024, one more than the
    // bound in the test's name.
    HostBuffer buffer(2 * xml.size() + 2);
    ASSERT_EQ(library.GetXidData()(xml.c_str(), "5", buffer.data()), 1);
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        expected += "\xA1\xAF";
    }
    EXPECT_TRUE(buffer.Holds(expected));
}

}  // namespace
}  // namespace emrclient::testing
