// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/host_buffer.h"
#include "support/host_library.h"

namespace emrclient::testing {
namespace {

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"GBK\"?>";

// A file of the temporary directory holding content, removed when this goes out of scope, so
// a failing check leaves nothing behind either.
class ScratchFile {
  public:
    explicit ScratchFile(const std::string& content) {
        std::string pattern = (std::filesystem::absolute(std::filesystem::temp_directory_path()) /
                               "emrclient-xid-XXXXXX")
                                  .string();
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) {
            return;
        }
        path_ = pattern;
        std::size_t done = 0;
        while (done < content.size()) {
            const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        written_ = done == content.size();
        ::close(fd);
    }
    ~ScratchFile() {
        if (!path_.empty()) {
            std::remove(path_.c_str());
        }
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Whether the file exists with the whole content.
    bool ready() const { return !path_.empty() && written_; }
    // As a file URL (the path is absolute).
    std::string Url() const { return "file://" + path_; }

  private:
    std::string path_;
    bool written_ = false;
};

struct Xid2Case {
    const char* name;
    std::string xml;
    std::string xid;
    int32_t code;
    std::optional<std::string> written;
};

const Xid2Case kCases[] = {
    {"plain", kDeclaration + "<t xid=\"5\">12</t>", "5", 1, "12"},
    {"content keeps spaces", kDeclaration + "<t xid=\"5\">a b</t>", "5", 1, "a b"},
    {"spaces dropped from value", kDeclaration + "<t xid=\"5\">12</t>", "5 ", 1, "12"},
    {"value of spaces matches first element without xid",
     kDeclaration + "<r><t xid=\"5\">12</t><u>zz</u></r>", "   ", 1, "12zz"},
    {"attribute with a space never matches", kDeclaration + "<t xid=\"5 \">12</t>", "5 ", 1, ""},
    {"empty text", "", "5", 0, std::nullopt},
    {"no element", kDeclaration, "5", 0, std::nullopt},
    {"single-quoted", kDeclaration + "<t xid='5'>12</t>", "5", 1, "12"},
    {"first in document order", kDeclaration + "<r><a xid='5'>s</a><b xid=\"5\">d</b></r>", "5", 1,
     "s"},
    {"self-closing", kDeclaration + "<r><t xid=\"5\"/></r>", "5", 1, ""},
    {"empty element", kDeclaration + "<r><t xid=\"5\"></t></r>", "5", 1, ""},
    {"text content of children", kDeclaration + "<t xid=\"5\"><u>x</u>y</t>", "5", 1, "xy"},
    {"comments and instructions left out",
     kDeclaration + "<t xid=\"5\">a<!--c--><?p q?><![CDATA[<b>]]></t>", "5", 1, "a<b>"},
    {"escaped script tags", kDeclaration + "<t xid=\"5\">m&lt;SUP&gt;2&lt;/SUP&gt;</t>", "5", 1,
     "m2"},
    {"script elements", kDeclaration + "<t xid=\"5\">m<SUP>2</SUP></t>", "5", 1, "m2"},
    {"fullwidth digits and colon",
     kDeclaration + "<t xid=\"5\">\xA3\xB1\xA3\xB2\xA3\xBA\xA3\xB3\xA3\xB0</t>", "5", 1, "12:30"},
    {"apostrophe", kDeclaration + "<t xid=\"5\">it's</t>", "5", 1, "it\xA1\xAFs"},
    {"slash alone", kDeclaration + "<t xid=\"5\">/</t>", "5", 1, ""},
    {"no match", kDeclaration + "<t xid=\"6\">12</t>", "5", 1, ""},
    {"other attribute ending in xid", kDeclaration + "<r><t myxid=\"5\">v</t></r>", "5", 1, ""},
    {"references resolved", kDeclaration + "<t xid=\"5\">&#x9519;&amp;&lt;</t>", "5", 1,
     "\xB4\xED&<"},
    {"internal entity resolved",
     kDeclaration + "<!DOCTYPE t [<!ENTITY e \"ok\">]><t xid=\"5\">&e;</t>", "5", 1, "ok"},
    {"elements an entity brings in, in document order",
     kDeclaration + "<!DOCTYPE r [<!ENTITY e \"<x xid='5'>in</x>\">]><r>&e;<y xid='5'>out</y></r>",
     "5", 1, "in"},
    {"deep first match", kDeclaration + "<r><a><b><c xid=\"5\">deep</c></b></a><d xid=\"5\"/></r>",
     "5", 1, "deep"},
    {"GBK value and content", kDeclaration + "<t xid=\"\xB4\xED\">\xCE\xF3</t>", "\xB4\xED", 1,
     "\xCE\xF3"},
    // The decoded text is parsed as UTF-16 with or without a declaration, and whatever
    // encoding a declaration names.
    {"no declaration", "<t xid=\"5\">12</t>", "5", 1, "12"},
    {"declaration naming utf-8", "<?xml version=\"1.0\" encoding=\"utf-8\"?><t xid=\"5\">12</t>",
     "5", 1, "12"},
    {"declaration naming utf-16", "<?xml version=\"1.0\" encoding=\"utf-16\"?><t xid=\"5\">12</t>",
     "5", 1, "12"},
    {"not XML", "just text", "5", 0, std::nullopt},
};

class GetXidData2Test : public ::testing::Test {
  protected:
    HostLibrary library;
    XidFunction getXidData2 = library.GetXidData2();
};

TEST_F(GetXidData2Test, Cases) {
    for (const Xid2Case& c : kCases) {
        HostBuffer buffer;
        EXPECT_EQ(getXidData2(c.xml.c_str(), c.xid.c_str(), buffer.data()), c.code) << c.name;
        if (c.written) {
            EXPECT_TRUE(buffer.Holds(*c.written)) << c.name << ": " << buffer.Text();
        } else {
            EXPECT_TRUE(buffer.Untouched()) << c.name;
        }
    }
}

TEST_F(GetXidData2Test, CutsAt2048BytesEvenInsideACharacter) {
    std::string content = "a";
    for (int i = 0; i < 1500; ++i) {
        content += "\xB4\xED";
    }
    HostBuffer buffer;
    ASSERT_EQ(getXidData2((kDeclaration + "<t xid=\"5\">" + content + "</t>").c_str(), "5",
                          buffer.data()),
              1);
    // 2048 bytes: the last is the first byte of a double-byte character.
    EXPECT_TRUE(buffer.Holds(content.substr(0, 2048)));
    EXPECT_EQ(content[2047], '\xB4');
}

TEST_F(GetXidData2Test, ExternalEntityIsNotLoaded) {
    ScratchFile secret("SECRET");
    ASSERT_TRUE(secret.ready());
    std::string xml = kDeclaration + "<!DOCTYPE t [<!ENTITY e SYSTEM \"" + secret.Url() +
                      "\">]><t xid=\"5\">[&e;]</t>";
    HostBuffer buffer;
    // The reference that may not be resolved ends the parse; GetXidData2 works on what was
    // built up to it, the element with the text before the reference.
    EXPECT_EQ(getXidData2(xml.c_str(), "5", buffer.data()), 1);
    EXPECT_TRUE(buffer.Holds("[")) << buffer.Text();
}

TEST_F(GetXidData2Test, ExternalDtdIsNotLoaded) {
    // A DTD that would define the entity; if it were read, "&e;" would expand to LOADED.
    ScratchFile dtd("<!ENTITY e \"LOADED\">");
    ASSERT_TRUE(dtd.ready());
    std::string xml =
        kDeclaration + "<!DOCTYPE t SYSTEM \"" + dtd.Url() + "\"><t xid=\"5\">[x]</t>";
    HostBuffer buffer;
    int32_t code = getXidData2(xml.c_str(), "5", buffer.data());
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(buffer.Holds("[x]"));
}

TEST_F(GetXidData2Test, EntityExpansionBombEndsBounded) {
    std::string doctype = "<!DOCTYPE t [<!ENTITY l0 \"lollollollollol\">";
    for (int i = 1; i <= 9; ++i) {
        std::string previous = "&l" + std::to_string(i - 1) + ";";
        std::string body;
        for (int k = 0; k < 10; ++k) {
            body += previous;
        }
        doctype += "<!ENTITY l" + std::to_string(i) + " \"" + body + "\">";
    }
    doctype += "]>";
    std::string xml = kDeclaration + doctype + "<t xid=\"5\">&l9;</t>";
    HostBuffer buffer;
    auto start = std::chrono::steady_clock::now();
    int32_t code = getXidData2(xml.c_str(), "5", buffer.data());
    auto elapsed = std::chrono::steady_clock::now() - start;
    // 10^9 expansions would take minutes and gigabytes; the limit stops it at once. The
    // bound here only separates "stopped" from "ran away".
    EXPECT_LT(elapsed, std::chrono::seconds(20));
    // The expansion limit ends the parse as a fatal error does; GetXidData2 works on what was
    // built up to it, far more than its 2048-byte value.
    std::string lols;
    while (lols.size() < 2048) {
        lols += "lol";
    }
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(buffer.Holds(lols.substr(0, 2048))) << buffer.Text().substr(0, 64);
}

TEST_F(GetXidData2Test, NestingTooDeepGivesNoDocument) {
    // Unbounded, this text would take minutes to parse and overflow the stack when its text
    // content is gathered.
    std::string xml = "<r xid=\"5\">";
    for (int i = 0; i < 300000; ++i) {
        xml += "<a>";
    }
    HostBuffer buffer;
    EXPECT_EQ(getXidData2(xml.c_str(), "5", buffer.data()), 0);
    EXPECT_TRUE(buffer.Untouched());
}

}  // namespace
}  // namespace emrclient::testing
