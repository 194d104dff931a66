// SPDX-License-Identifier: Apache-2.0
// The plain scanner takes the plain texts, delivering exactly the events Xerces-C's SAX2 reader
// delivers for them, and gives up on everything it leaves to that reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/plain_xml_events.h"

namespace emrclient {
namespace {

using namespace testing;

struct Case {
    std::string text;
    bool taken;
};

std::string Repeat(const std::string& piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

// A start tag of count attributes: "<a a0=\"0\" a1=\"1\" ... />".
std::string ManyAttributes(int count) {
    std::string text = "<a";
    for (int i = 0; i < count; ++i) {
        text += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    }
    return text + "/>";
}

// count prefixes declared, half on the root and half on its child, the first and the last
// used below them.
std::string ManyBindings(int count) {
    std::string root = "<r";
    std::string child = "<c";
    for (int i = 0; i < count; ++i) {
        (i % 2 == 0 ? root : child) += " xmlns:p" + std::to_string(i) + "=\"u\"";
    }
    return root + ">" + child + "><p0:e p" + std::to_string(count - 1) + ":a=\"1\"/></c></r>";
}

std::vector<Case> Cases() {
    return {
        // Taken: what replies are made of.
        {"<a/>", true},
        {"<a>x</a>", true},
        {"<soap:Envelope xmlns:soap=\"u\" xmlns:xsi=\"i\"><soap:Body><r xmlns=\"n\"><v>1 &lt;b&gt; "
         "&amp; &apos; &quot;</v></r></soap:Body></soap:Envelope>\r\n",
         true},
        {"<a>1\r\n2\r3\n\r</a>", true},
        {"<a>&#65;&#x42;&#x1F600;&#13;&#x9;&#0000065;&#xfFfD;</a>", true},
        {"<a>\xe7\x97\x85\xe5\x8e\x86 \xf0\x9f\x98\x80 \xef\xbf\xbd \xef\xb7\x90 \xc2\xa0</a>",
         true},
        {"<a>\xef\xbc\x9b\xee\x80\x80\xef\xbf\xbd\xed\x9f\xbf\xe0\xa0\x80\xe3\x80\x82</a>", true},
        {"<a b=\"1\" c='2'  d = \"x&amp;y&#60;\" e=\"\t\n\r\" f='\"'/>", true},
        {"<a b=\">\xe7\x97\x85\"/>", true},
        {"<p:a xmlns:p=\"u\"><p:b p:c=\"1\" d=\"2\"/></p:a>", true},
        {"<a xmlns:p=\"u\" p:b=\"1\" b=\"2\"/>", true},
        {"<a xmlns=\"\"><b xmlns=\"x\"/></a>", true},
        {"<a>]] ] ]]</a> \n\t\r", true},
        {"<a>x</a  >", true},
        {"<a>1<b/>2<c>3</c>4</a>", true},
        {"<a>" + Repeat("x&lt;", 3000) + "</a>", true},
        {"<a>" + std::string(4095, 'x') + "\xf0\x9f\x98\x80" + std::string(4095, 'y') + "</a>",
         true},
        {"<a>" + std::string(4095, 'x') + "\r\n</a>", true},
        {"<A.b-c_1 _x=\"\"/>", true},
        // Given up: node kinds and declarations the parser judges.
        {"<a><!--c--></a>", false},
        {"<a><?p?></a>", false},
        {"<a><![CDATA[x]]></a>", false},
        {"<a/><!--c-->", false},
        {"<!DOCTYPE a><a/>", false},
        {"<?xml version=\"1.0\"?><a/>", false},
        // Given up: characters.
        {"<a>]]></a>", false},
        {"<a>&#0;</a>", false},
        {"<a>\x01</a>", false},
        {std::string("<a>\0</a>", 8), false},
        {"<a>\x7f</a>", false},
        {"<a>\xc2\x85</a>", false},
        {"<a>\xff</a>", false},
        {"<a>\xc0\x80</a>", false},
        {"<a>\xed\xa0\x80</a>", false},
        {"<a>\xef\xbf\xbe</a>", false},
        {"<a>\xef\xbf\xbf</a>", false},
        {"<a>\xef\xbf</a>", false},
        {"<a>\xf4\x90\x80\x80</a>", false},
        {"<a>\xe4\xb8</a>", false},
        {"<a b=\"\x01\"/>", false},
        {"<a b=\"\xff\"/>", false},
        // Given up: references.
        {"<a>&e;</a>", false},
        {"<a>&#X41;</a>", false},
        {"<a>&#x110000;</a>", false},
        {"<a>&#xD800;</a>", false},
        {"<a>&#x85;</a>", false},
        {"<a>&#00000065;</a>", false},
        {"<a>&lt</a>", false},
        {"<a>&;</a>", false},
        {"<a>&#;</a>", false},
        {"<a>&#x;</a>", false},
        {"<a b=\"&e;\"/>", false},
        // Given up: names and namespaces.
        {"<1a/>", false},
        {"<a:b:c/>", false},
        {"<:a/>", false},
        {"<a:/>", false},
        {"<\xe7\x97\x85/>", false},
        {"<a\xe7\x97\x85/>", false},
        {"<xmlns:a/>", false},
        {"<xml:a/>", false},
        {"<p:a/>", false},
        {"<a p:b=\"1\"/>", false},
        {"<a xml:lang=\"en\"/>", false},
        {"<r><a xmlns:p=\"u\"/><p:b/></r>", false},
        {"<a xmlns:p=\"\"/>", false},
        {"<a xmlns:xml=\"x\"/>", false},
        {"<a xmlns:xmlns=\"x\"/>", false},
        {"<a xmlns=\"http://www.w3.org/XML/1998/namespace\"/>", false},
        {"<a xmlns:p=\"http://www.w3.org/2000/xmlns/\"/>", false},
        {"<a xmlns:p=\"&amp;\"/>", false},
        // Given up: attributes.
        {"<a b=\"1\" b=\"2\"/>", false},
        {"<a xmlns:p=\"u\" xmlns:q=\"u\" p:b=\"1\" q:b=\"2\"/>", false},
        {"<a b=\"1\"c=\"2\"/>", false},
        {"<a b=1/>", false},
        {"<a b=\"<\"/>", false},
        {"<a b=\"1/>", false},
        {"<a b/>", false},
        // The most attributes and bindings compared one by one; past them the parser judges,
        // whose checks cost no more for a thousand than for one.
        {ManyAttributes(32), true},
        {ManyAttributes(33), false},
        {ManyAttributes(5000), false},
        {ManyBindings(32), true},
        {ManyBindings(33), false},
        {ManyBindings(5000), false},
        // Given up: structure.
        {"", false},
        {" <a/>", false},
        {"<a></b>", false},
        {"<a>", false},
        {"<a>x", false},
        {"<a></a", false},
        {"<a/><b/>", false},
        {"<a/>x", false},
        {"<a/ >", false},
        {"<a", false},
    };
}

TEST(PlainXmlScanner, TakesPlainTextsWithTheParsersEventsAndGivesUpOnTheRest) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.text.substr(0, 200));
        const std::optional<EventLog> scanned = ScannedEvents(c.text);
        EXPECT_EQ(c.taken, scanned.has_value());
        if (scanned) {
            const std::optional<EventLog> parsed = ParsedEvents(c.text);
            ASSERT_TRUE(parsed.has_value()) << "the parser refuses a text the scanner took";
            EXPECT_EQ(*parsed, *scanned);
        }
    }
}

// One scanner for all the cases in turn: nothing of one text reaches the next.
TEST(PlainXmlScanner, OneScannerKeepsNothingBetweenTexts) {
    PlainXmlScanner scanner;
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : Cases()) {
            SCOPED_TRACE(c.text.substr(0, 200));
            EventRecorder recorder;
            const bool taken = scanner.Scan(c.text, recorder);
            EXPECT_EQ(c.taken, taken);
            if (taken) {
                EXPECT_EQ(ScannedEvents(c.text), recorder.log);
            }
        }
    }
}

}  // namespace
}  // namespace emrclient
