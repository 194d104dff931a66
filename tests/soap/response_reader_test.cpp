#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <vector>

#include "soap/comm_exception.h"
#include "soap/soap_protocol11.h"

namespace emrclient {
namespace {

constexpr std::size_t kSmallStackBytes = 256 * 1024;

const std::string kHead =
    "HTTP/1.1 200 OK\r\n"
    "Content-Type: text/xml; charset=utf-8\r\n"
    "\r\n"
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

const std::string kOpen =
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
const std::string kClose = "</soap:Envelope>";

// A whole reply whose envelope holds the given header and body content.
std::string Reply(const std::string& inside) {
    return kHead + kOpen + inside + kClose;
}

std::string Body(const std::string& content) {
    return "<soap:Body>" + content + "</soap:Body>";
}

std::string Header(const std::string& text) {
    return "<soap:Header>" + text + "</soap:Header>";
}

std::string Response(const std::string& content) {
    return Body("<GetXmlResponse xmlns=\"urn:wsORDO\">" + content + "</GetXmlResponse>");
}

const std::string kStandardFault =
    "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>boom</faultstring>"
    "<detail>no record</detail></soap:Fault>";

const std::string kUpperOpen =
    "<SOAP:Envelope xmlns:SOAP=\"http://schemas.xmlsoap.org/soap/envelope/\">";

struct FailureCase {
    const char* what;
    std::string reply;
    WideString message;
};

// In the order of the checks: a case that meets two conditions reports the earlier one.
const FailureCase kFailures[] = {
    {"empty reply", "", u"WebService调用错误: GetXml"},
    {"HTTP error page",
     "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/html\r\n\r\n<html>down</html>",
     u"WebService调用错误: GetXml"},
    {"cut off before the envelope",
     "HTTP/1.1 200 OK\r\nContent-Length: 300\r\n\r\n<?xml version=\"1.0\"?><soap:Env",
     u"WebService调用错误: GetXml"},
    {"other prefix",
     kHead + "<env:Envelope xmlns:env=\"http://schemas.xmlsoap.org/soap/envelope/\">" +
         "<env:Body><r/></env:Body></env:Envelope>",
     u"WebService调用错误: GetXml"},
    {"no prefix", kHead + "<Envelope><Body><r/></Body></Envelope>", u"WebService调用错误: GetXml"},
    {"prefix in mixed case", kHead + "<Soap:Envelope xmlns:Soap=\"u\"><Soap:Body/></Soap:Envelope>",
     u"WebService调用错误: GetXml"},

    // An envelope that is not well-formed gives no reply, whatever the tree built before the
    // error holds.
    {"truncated envelope", kHead + kOpen + "<soap:Bo", u"解析SOAP XML错误."},
    {"envelope cut after a whole Body", kHead + kOpen + Response("<r>1</r>"), u"解析SOAP XML错误."},
    {"envelope cut inside a value", kHead + kOpen + Response("<r>12"), u"解析SOAP XML错误."},
    {"fault in a cut envelope", kHead + kOpen + Body(kStandardFault), u"解析SOAP XML错误."},
    {"error header in a cut envelope", kHead + kOpen + Header("error:00000:x") + "<soap:Bo",
     u"解析SOAP XML错误."},
    {"unbound prefix", kHead + "<soap:Envelope><soap:Body><r/></soap:Body>" + kClose,
     u"解析SOAP XML错误."},
    {"mismatched end tag", Reply(Response("<r>1</q>")), u"解析SOAP XML错误."},
    {"undeclared entity", Reply(Response("<r>&nbsp;</r>")), u"解析SOAP XML错误."},
    {"text after the envelope", Reply(Response("<r>1</r>")) + "junk", u"解析SOAP XML错误."},

    {"standard fault", Reply(Body(kStandardFault)),
     u"WebService函数调用返回错误: soap:Serverboomno record"},
    {"upper-case fault wins over an earlier lower-case one",
     Reply(Body("<soap:Fault>lower</soap:Fault><SOAP:Fault xmlns:SOAP=\"u\">upper</SOAP:Fault>")),
     u"WebService函数调用返回错误: upper"},
    {"first of several faults",
     Reply(Body("<soap:Fault>one</soap:Fault><soap:Fault>two</soap:Fault>")),
     u"WebService函数调用返回错误: one"},
    {"fault below the Body",
     Reply(Response("<GetXmlResult><soap:Fault>deep</soap:Fault></GetXmlResult>")),
     u"WebService函数调用返回错误: deep"},
    {"fault in the header", Reply(Header("<soap:Fault>hdr</soap:Fault>") + Response("<r>1</r>")),
     u"WebService函数调用返回错误: hdr"},
    {"fault before an error header", Reply(Header("error:00000:header") + Body(kStandardFault)),
     u"WebService函数调用返回错误: soap:Serverboomno record"},
    {"fault of an upper-case envelope",
     kHead + kUpperOpen + "<SOAP:Body><SOAP:Fault>up</SOAP:Fault></SOAP:Body></SOAP:Envelope>",
     u"WebService函数调用返回错误: up"},
    {"fault inside an HTTP 500 reply",
     "HTTP/1.1 500 Internal Server Error\r\n\r\n" + kOpen + Body(kStandardFault) + kClose,
     u"WebService函数调用返回错误: soap:Serverboomno record"},

    {"error header", Reply(Header("error:00000:病历不存在") + Response("<r>1</r>")), u"病历不存在"},
    {"error header one character past the prefix", Reply(Header("error:00000:X") + Response("")),
     u"X"},
    {"error header of elements' text",
     Reply(Header("<a>error:00000:</a><b>no</b>") + Response("<r>1</r>")), u"no"},
    {"error header before a missing Body", Reply(Header("error:00000:first")), u"first"},

    {"no Body", Reply(""), u"WebService解析返回值错误."},
    {"two Bodies", Reply(Body("<r/>") + Body("<r/>")), u"WebService解析返回值错误."},
    {"upper-case envelope has no lower-case Body",
     kHead + kUpperOpen + "<SOAP:Body><R>1</R></SOAP:Body></SOAP:Envelope>",
     u"WebService解析返回值错误."},

    {"empty Body", Reply("<soap:Body/>"), u"获取函数返回值错误."},
    {"whitespace beside the response", Reply(Body("\r\n  <r>1</r>")), u"获取函数返回值错误."},
    {"comment beside the response", Reply(Body("<r>1</r><!-- served -->")), u"获取函数返回值错误."},
    {"two response elements", Reply(Body("<r>1</r><r>2</r>")), u"获取函数返回值错误."},
};

TEST(ResponseReaderTest, FailuresRaiseTheirMessage) {
    SoapProtocol11 protocol;
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.what);
        ResultList results = {u"stale"};
        try {
            protocol.ParseResponse(c.reply, u"GetXml", results);
            ADD_FAILURE() << "no exception";
        } catch (const CCommException& e) {
            EXPECT_EQ(c.message, e.message());
        }
        EXPECT_TRUE(results.empty());
    }
}

TEST(ResponseReaderTest, MissingEnvelopeNamesTheMethod) {
    SoapProtocol11 protocol;
    ResultList results;
    try {
        protocol.ParseResponse("HTTP/1.1 404 Not Found\r\n\r\n", u"获取病历", results);
        ADD_FAILURE() << "no exception";
    } catch (const CCommException& e) {
        EXPECT_EQ(u"WebService调用错误: 获取病历", e.message());
    }
}

struct SuccessCase {
    const char* what;
    std::string reply;
    std::vector<WideString> values;
};

const SuccessCase kSuccesses[] = {
    {"escaped document",
     Reply(Response("<GetXmlResult>&lt;?xml version=\"1.0\" encoding=\"utf-16\"?&gt;&lt;root&gt;"
                    "&lt;a x=\"1\"&gt;张&amp;三&lt;/a&gt;&lt;/root&gt;</GetXmlResult>")),
     {u"<?xml version=\"1.0\" encoding=\"utf-16\"?><root><a x=\"1\">张&三</a></root>"}},
    {"values in document order", Reply(Response("<a>1</a><b>2</b><c/>")), {u"1", u"2", u""}},
    {"text of an element joined",
     Reply(Response("<a>1<b>2</b><!--c-->3<![CDATA[<4>]]></a>")),
     {u"123<4>"}},
    {"text node as the only value", Reply(Response("plain")), {u"plain"}},
    {"every kind of child node is a value",
     Reply(Response("t<!--c--><?pi data?><![CDATA[<x>]]><e>v</e>")),
     {u"t", u"c", u"data", u"<x>", u"v"}},
    {"whitespace between values", Reply(Response("\n<a>1</a>\n")), {u"\n", u"1", u"\n"}},
    {"response without children", Reply(Response("")), {}},
    {"response name and namespace not compared",
     Reply(Body("<Anything xmlns=\"urn:other\"><v>1</v></Anything>")),
     {u"1"}},

    {"header of exactly the prefix", Reply(Header("error:00000:") + Response("<r>1</r>")), {u"1"}},
    {"header with other digits", Reply(Header("error:00001:abc") + Response("<r>1</r>")), {u"1"}},
    {"header prefix in other case",
     Reply(Header("Error:00000:abc") + Response("<r>1</r>")),
     {u"1"}},
    {"header prefix not at the start",
     Reply(Header(" error:00000:abc") + Response("<r>1</r>")),
     {u"1"}},
    {"two headers skip the header check",
     Reply(Header("error:00000:a") + Header("error:00000:b") + Response("<r>1</r>")),
     {u"1"}},

    {"trailing CR LF", Reply(Response("<r>1</r>")) + "\r\n", {u"1"}},
    {"comment after the envelope", Reply(Response("<r>1</r>")) + "<!-- end -->\r\n", {u"1"}},
    {"lower-case envelope wins over an earlier upper-case one",
     "HTTP/1.1 200 OK\r\nX-Note: <SOAP:Envelope\r\n\r\n" + kOpen + Response("<r>1</r>") + kClose,
     {u"1"}},
    {"declaration before the envelope is cut off",
     "HTTP/1.1 200 OK\r\n\r\n<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + kOpen +
         Response("<r>张三</r>") + kClose,
     {u"张三"}},
    {"HTTP error status with a normal envelope",
     "HTTP/1.1 500 Internal Server Error\r\n\r\n" + Reply(Response("<r>1</r>")),
     {u"1"}},
    {"character references",
     Reply(Response("<r>&#x5F20;&#19977;&#x1D11E;</r>")),
     {u"张三\U0001D11E"}},
};

TEST(ResponseReaderTest, ReturnValuesAreTheResponseChildrensText) {
    SoapProtocol11 protocol;
    for (const SuccessCase& c : kSuccesses) {
        SCOPED_TRACE(c.what);
        ResultList results = {u"stale"};
        try {
            protocol.ParseResponse(c.reply, u"GetXml", results);
        } catch (const CCommException& e) {
            ADD_FAILURE() << "exception";
        }
        EXPECT_EQ(c.values, results);
    }
}

// The values are copies: they outlive the parser and the reply.
TEST(ResponseReaderTest, ValuesOutliveTheReply) {
    SoapProtocol11 protocol;
    ResultList results;
    {
        std::string reply = Reply(Response("<r>" + std::string(100000, 'z') + "</r>"));
        protocol.ParseResponse(reply, u"GetXml", results);
        reply.assign(reply.size(), 'q');
    }
    ASSERT_EQ(1u, results.size());
    EXPECT_EQ(WideString(100000, u'z'), results[0]);
}

// Runs work on a thread with a small stack, as a host's worker thread may have.
void RunOnSmallStack(void (*work)(void*), void* argument) {
    struct Call {
        void (*work)(void*);
        void* argument;
    } call{work, argument};
    pthread_attr_t attributes;
    ASSERT_EQ(0, pthread_attr_init(&attributes));
    ASSERT_EQ(0, pthread_attr_setstacksize(&attributes, kSmallStackBytes));
    pthread_t thread;
    ASSERT_EQ(0, pthread_create(
                     &thread, &attributes,
                     [](void* raw) -> void* {
                         auto* c = static_cast<Call*>(raw);
                         c->work(c->argument);
                         return nullptr;
                     },
                     &call));
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// A hostile server may nest elements deeper than a thread's stack could follow by recursion.
// (The parser's own cost grows with the square of the depth, so the depth stays moderate and
// the stack small.)
std::string Nested(int depth, const char* text) {
    std::string nested;
    for (int i = 0; i < depth; ++i) {
        nested += "<a>";
    }
    nested += text;
    for (int i = 0; i < depth; ++i) {
        nested += i % 100 == 0 ? "x</a>" : "</a>";
    }
    return nested;
}

// Deep, but within the parser's nesting limit together with the envelope's own levels.
TEST(ResponseReaderTest, DeeplyNestedValueIsGatheredWithoutRecursion) {
    constexpr int kDepth = 990;
    struct Work {
        std::string reply;
        ResultList results;
    } work{Reply(Response(Nested(kDepth, "deep"))), {}};
    RunOnSmallStack(
        [](void* raw) {
            auto* w = static_cast<Work*>(raw);
            SoapProtocol11 protocol;
            protocol.ParseResponse(w->reply, u"GetXml", w->results);
        },
        &work);
    ASSERT_EQ(1u, work.results.size());
    EXPECT_EQ(u"deep" + WideString(kDepth / 100 + 1, u'x'), work.results[0]);
}

// Nesting beyond the limit gives no document: the parse is stopped before it costs time
// quadratic in the depth, or stack in the DOM's recursive walks.
TEST(ResponseReaderTest, NestingBeyondTheLimitIsUnreadable) {
    SoapProtocol11 protocol;
    ResultList results;
    try {
        protocol.ParseResponse(Reply(Response(Nested(20000, "deep"))), u"GetXml", results);
        ADD_FAILURE() << "no exception";
    } catch (const CCommException& e) {
        EXPECT_EQ(u"解析SOAP XML错误.", e.message());
    }
}

}  // namespace
}  // namespace emrclient
