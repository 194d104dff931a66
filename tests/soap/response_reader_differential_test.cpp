// SPDX-License-Identifier: Apache-2.0
// The one-pass reply reader against the DOM walk it replaced (dom_response_reference.h): the
// same outcome for every reply of the table, for every cut of real replies, and at the edges
// the DOM parse drew (depth, well-formedness, node kinds). And a pooled reader keeps nothing
// of one call for the next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "soap/dom_response_reference.h"
#include "soap/envelope_reader.h"
#include "soap/reply_cases.h"
#include "soap/reply_outcome.h"
#include "soap/soap_protocol11.h"

namespace emrclient {
namespace {

using namespace testing;

ReplyOutcome ReadByDom(const std::string& reply) {
    return OutcomeOf([&](ResultList& results) { DomParseResponse(reply, u"GetXml", results); });
}

ReplyOutcome ReadByProtocol(const std::string& reply) {
    SoapProtocol11 protocol;
    return OutcomeOf(
        [&](ResultList& results) { protocol.ParseResponse(reply, u"GetXml", results); });
}

std::vector<std::string> TableReplies() {
    std::vector<std::string> replies;
    for (const FailureCase& c : kFailures) {
        replies.push_back(c.reply);
    }
    for (const SuccessCase& c : kSuccesses) {
        replies.push_back(c.reply);
    }
    return replies;
}

// Replies at the edges of what the DOM parse builds and refuses.
std::vector<std::string> EdgeReplies() {
    std::vector<std::string> replies = {
        // Node kinds and merging in the response and around it.
        Reply(Response("a<![CDATA[]]>b")),
        Reply(Response("<![CDATA[x]]><![CDATA[y]]>")),
        Reply(Response("a&amp;b&#x41;c<!---->d<?p?>e")),
        Reply(Response("<a><![CDATA[1]]>2<?p q?><!--3-->4</a><b/>")),
        Reply(Response("<?p?>")),
        Reply(Body("text only")),
        Reply(Body("<!--only a comment-->")),
        Reply(Body("<![CDATA[only cdata]]>")),
        Reply(Body("<?only pi?>")),
        Reply(Body("<r>1</r>") + "<!--after the Body-->"),
        // Names the walk looks for, in unusual places.
        Reply(Response("<soap:Body>inner</soap:Body>")),
        Reply(Response("<soap:Header>error:00000:inner</soap:Header>")),
        Reply(Header("x") + Response("<soap:Header>error:00000:inner</soap:Header>")),
        Reply(Body("<r><soap:Fault>a<soap:Fault>b</soap:Fault>c</soap:Fault></r>")),
        Reply(Body("<SOAP:Fault xmlns:SOAP=\"u\"><SOAP:Fault>in</SOAP:Fault>out</SOAP:Fault>")),
        Reply(Header("<![CDATA[error:00000:]]>cdata<!--no-->")),
        Reply(Header("error:00000:<?pi no?>pi") + Response("")),
        Reply("<soap:Body><r/></soap:Body>" + Header("error:00000:late")),
        kHead + kOpen + Response("<r>1</r>") + "</soap:EnvelopeX>",
        kHead + "<soap:EnvelopeX xmlns:soap=\"u\"><soap:Body><r>1</r></soap:Body></soap:EnvelopeX>",
        // Well-formedness beyond the plain cut.
        Reply(Response("<r a=\"1\" a=\"2\"/>")),
        Reply(Response("<r xmlns:p=\"u\" xmlns:q=\"u\" p:a=\"1\" q:a=\"2\"/>")),
        Reply(Response("<r xmlns:p=\"\"/>")),
        Reply(Response("<r xmlns:xml=\"other\"/>")),
        Reply(Response("<r xmlns:xmlns=\"u\"/>")),
        Reply(Response("<xmlns:r/>")),
        Reply(Response("<r>]]></r>")),
        Reply(Response("<r>&#0;</r>")),
        Reply(Response("<r>\x01</r>")),
        Reply(Response("<r>\xff\xfe</r>")),
        Reply(Response("<r>\xed\xa0\x80</r>")),
        Reply(Response("<r>&#xD800;</r>")),
        Reply(Response("<!DOCTYPE r [<!ENTITY e \"v\">]><r>&e;</r>")),
        Reply(Response("<r>&e;</r>")) + "<!DOCTYPE r>",
        Reply(Response("<r/>")) + "<?xml version=\"1.0\"?>",
        Reply(Response("<r/>")) + "<?pi after?><!--c-->  ",
        Reply(Response("<r/>")) + "<r/>",
        Reply(Response("<r/>")) + "\x01",
        Reply(Response("<?xml version=\"1.0\"?><r/>")),
        Reply(Response("<r><!-- a -- b --></r>")),
        Reply(Response("<r xml:space=\"bad\">1</r>")),
        Reply(Response("<r xmlns=\"http://www.w3.org/2000/xmlns/\"/>")),
        Reply(Response("<1r/>")),
        Reply(Response("<r:/>")),
        Reply(Response("<:r/>")),
        Reply(Response("<r a='<'/>")),
        // A processing instruction's target the parser takes and the DOM refuses, in a
        // well-formed envelope and before an error.
        Reply(Response("<?pi\xf0\x9f\x98\x80 data?><r>1</r>")),
        Reply(Response("<?pi\xf0\x9f\x98\x80 data?><r>1</r>")) + "</soap:Envelope>",
        Reply(Response("<r a=\"&#60;\"/>")),
    };
    // Depth: the envelope, the Body and the response are three levels.
    for (int depth = 995; depth <= 999; ++depth) {
        replies.push_back(Reply(Response(Nested(depth, "deep"))));
    }
    replies.push_back(Reply(Body(Nested(998, "deep"))));
    replies.push_back(Reply(Header(Nested(998, "error:00000:deep"))));
    return replies;
}

// Past the plain scanner's bounds: many attributes in one tag, many namespace bindings in
// force, with a duplicate or an unbound prefix at the end. A reader that read one holds too
// much to be kept, so these are not among the edges one reader reads in turn.
std::vector<std::string> WideTagReplies() {
    std::string attributes;
    std::string declarations;
    for (int i = 0; i < 3000; ++i) {
        attributes += " a" + std::to_string(i) + "=\"1\"";
        declarations += " xmlns:p" + std::to_string(i) + "=\"u\"";
    }
    return {
        Reply(Response("<r" + attributes + ">1</r>")),
        Reply(Response("<r" + attributes + " a7=\"2\">1</r>")),
        Reply(Response("<r" + declarations + "><p2999:v>1</p2999:v></r>")),
        Reply(Response("<r" + declarations + " xmlns:p0=\"v\">1</r>")),
        Reply(Response("<r" + declarations + "><q:v/></r>")),
    };
}

void ExpectSameOutcomes(const std::vector<std::string>& replies) {
    for (std::size_t i = 0; i < replies.size(); ++i) {
        SCOPED_TRACE("reply " + std::to_string(i) + ": " + replies[i].substr(0, 300));
        EXPECT_EQ(ReadByDom(replies[i]), ReadByProtocol(replies[i]));
    }
}

TEST(ResponseReaderDifferentialTest, TableRepliesReadAsTheDomReadsThem) {
    ExpectSameOutcomes(TableReplies());
}

TEST(ResponseReaderDifferentialTest, EdgeRepliesReadAsTheDomReadsThem) {
    ExpectSameOutcomes(EdgeReplies());
}

TEST(ResponseReaderDifferentialTest, WideTagsReadAsTheDomReadsThem) {
    ExpectSameOutcomes(WideTagReplies());
}

// Every cut of real replies (a value, a fault, an error header), as a connection closed early
// leaves them.
TEST(ResponseReaderDifferentialTest, EveryCutReadsAsTheDomReadsIt) {
    const std::string whole[] = {
        Reply(Header("error:00000:病历不存在") + Response("<r>1</r>")),
        Reply(Body(kStandardFault)),
        Reply(Response("t<!--c--><?pi data?><![CDATA[<x>]]><e>v&amp;w</e>")),
    };
    std::vector<std::string> cuts;
    for (const std::string& reply : whole) {
        for (std::size_t length = 0; length <= reply.size(); ++length) {
            cuts.push_back(reply.substr(0, length));
        }
    }
    ExpectSameOutcomes(cuts);
}

// One reader for every reply of the table and the edges, forward and then backward: each
// reply's outcome is the one a fresh DOM parse gives, whatever the reader read before.
TEST(ResponseReaderDifferentialTest, OneReaderKeepsNothingBetweenCalls) {
    std::vector<std::string> replies = TableReplies();
    const std::vector<std::string> edges = EdgeReplies();
    replies.insert(replies.end(), edges.begin(), edges.end());
    std::vector<ReplyOutcome> expected;
    for (const std::string& reply : replies) {
        expected.push_back(ReadByDom(reply));
    }
    EnvelopeReader reader;
    auto readAll = [&](bool backward) {
        for (std::size_t n = 0; n < replies.size(); ++n) {
            const std::size_t i = backward ? replies.size() - 1 - n : n;
            SCOPED_TRACE("reply " + std::to_string(i) + (backward ? " backward: " : " forward: ") +
                         replies[i].substr(0, 300));
            const std::string& reply = replies[i];
            // Where ParseResponse finds the envelope: the upper-case form only without the usual.
            std::size_t start = reply.find("<soap:Envelope");
            if (start == std::string::npos) {
                start = reply.find("<SOAP:Envelope");
            }
            if (start == std::string::npos) {
                continue;
            }
            ASSERT_TRUE(reader.reusable());
            EXPECT_EQ(expected[i], OutcomeOf([&](ResultList& results) {
                          results.clear();
                          reader.Read(reply.data() + start,
                                      static_cast<std::uint32_t>(reply.size() - start), results);
                      }));
        }
    };
    readAll(false);
    readAll(true);
    readAll(false);
}

}  // namespace
}  // namespace emrclient
