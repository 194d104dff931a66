// SPDX-License-Identifier: Apache-2.0
#include "soap/web_service_client.h"

#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>

#include <string>
#include <vector>

#include "soap/exchange_test_support.h"
#include "soap/standby_list_guard.h"
#include "support/closed_endpoint.h"
#include "support/scripted_replies.h"
#include "support/scripted_server.h"
#include "text/xml_buffer_document.h"

namespace emrclient {
namespace {

using namespace testing;

const std::string kPath = "/wsORDO/wsORDO.dll?Handler=BaseEMRService";

class WebServiceClientTest : public ::testing::Test {
  protected:
    // A value inherited from the environment could send a failed connection on to a standby server
    // and change the outcome. Tests that need the variable set it themselves for their own scope.
    void SetUp() override { unsetenv("SOAPCLIENT_STANDBY_SERVER"); }
};

// Makes a new client for each call, so no host or other client state passes from one call to the
// next. A test about such state has to hold its own client.
WideString Call(const ScriptedServer& server, const ParamMap& params = {}) {
    WebServiceClient client(Wide(server.Url(kPath)), u"urn:wsORDO");
    return client.Call(u"GetXml", params);
}

// Narrows one UTF-16 unit to one char, which is right only for ASCII text. The text content has
// entities already resolved, so an escaped "R&amp;1&lt;2" reads as "R&1<2".
std::string TextOf(const xercesc::DOMNode* node) {
    const XMLCh* text = node->getTextContent();
    std::u16string wide(text);
    return std::string(wide.begin(), wide.end());
}

TEST_F(WebServiceClientTest, RequestGoesOnTheWireExactly) {
    ScriptedServer server(Answer(HttpResponse(SoapResponse("GetXml", "ok"))));
    // The parameters are given with lngType first and with characters that XML must escape, so the
    // test covers both their order and their escaping.
    EXPECT_EQ(Call(server, {{u"lngType", u"6"}, {u"bstrResidenceNo", u"R&1<2"}}), u"ok");
    ASSERT_TRUE(server.WaitForRequests(1, kWaitLimit));
    std::string request = server.Requests().at(0);

    // If the blank line were missing, npos + 4 would wrap round to 3, which the assertion below
    // rejects before the offset is used.
    std::size_t headerEnd = request.find("\r\n\r\n") + 4;
    ASSERT_GT(headerEnd, 4u);
    // The last two bytes are a line break sent after the envelope. Content-Length does not count
    // them, so they are taken off before the length is compared.
    std::string envelope = request.substr(headerEnd, request.size() - headerEnd - 2);
    EXPECT_EQ(request.substr(0, headerEnd), "POST " + kPath +
                                                " HTTP/1.1\r\n"
                                                "Host: 127.0.0.1:" +
                                                std::to_string(server.port()) +
                                                "\r\n"
                                                "Content-Type: text/xml; charset=utf-8\r\n"
                                                "Content-Length: " +
                                                std::to_string(envelope.size()) +
                                                "\r\n"
                                                "SOAPAction: \"urn:wsORDO/GetXml\"\r\n"
                                                "\r\n");
    EXPECT_EQ(request.substr(request.size() - 2), "\r\n");

    // The parsed document belongs to this object, so it has to outlive the node pointers taken
    // below.
    XmlBufferDocument parsed(envelope.data(), static_cast<std::uint32_t>(envelope.size()),
                             XmlBufferDocument::Encoding::Detect);
    xercesc::DOMDocument* document = parsed.GetDocument();
    ASSERT_NE(document, nullptr);
    xercesc::DOMNodeList* methods = document->getElementsByTagName(u"GetXml");
    ASSERT_EQ(methods->getLength(), 1u);
    auto* method = static_cast<xercesc::DOMElement*>(methods->item(0));
    EXPECT_EQ(std::u16string(method->getAttribute(u"xmlns")), u"urn:wsORDO");
    xercesc::DOMNodeList* params = method->getChildNodes();
    // Whitespace between the parameters would count as text nodes, so two children also means that
    // nothing stands between them.
    ASSERT_EQ(params->getLength(), 2u);
    // Parameters are written in order of name, not in the order given: bstrResidenceNo comes
    // before lngType.
    EXPECT_EQ(std::u16string(params->item(0)->getNodeName()), u"bstrResidenceNo");
    EXPECT_EQ(TextOf(params->item(0)), "R&1<2");
    EXPECT_EQ(std::u16string(params->item(1)->getNodeName()), u"lngType");
    EXPECT_EQ(TextOf(params->item(1)), "6");
}

TEST_F(WebServiceClientTest, ReturnsTheFirstReturnValueUnescaped) {
    // The value is itself XML and holds an entity. One level of escaping is undone on the way
    // back, so the tags return as tags while "&amp;" stays as it is.
    const std::string document = "<root a=\"1\">x &amp; y <b/>记录</root>";
    ScriptedServer server(Answer(HttpResponse(SoapResponse("GetXml", document))));
    std::u16string expected = u"<root a=\"1\">x &amp; y <b/>记录</root>";
    EXPECT_EQ(Call(server), expected);
}

TEST_F(WebServiceClientTest, GivesTheFirstOfSeveralValuesOrEmptyForNone) {
    ScriptedServer two(Answer(HttpResponse(SoapEnvelope(
        "<GetXmlResponse xmlns=\"urn:wsORDO\"><a>one</a><b>two</b></GetXmlResponse>"))));
    EXPECT_EQ(Call(two), u"one");
    // A response element without children is a valid answer with an empty value, not an error.
    ScriptedServer none(
        Answer(HttpResponse(SoapEnvelope("<GetXmlResponse xmlns=\"urn:wsORDO\"/>"))));
    EXPECT_EQ(Call(none), u"");
}

TEST_F(WebServiceClientTest, LargeValueInPiecesAndChunkedRepliesArriveWhole) {
    std::string value(1 << 20, 'v');
    // Marks spaced 97 bytes apart take changing letters (a at 0, t at 97, m at 194), so a lost,
    // repeated or swapped piece shows up where a uniform value would hide it.
    for (std::size_t i = 0; i < value.size(); i += 97) {
        value[i] = static_cast<char>('a' + i % 26);
    }
    std::string reply = HttpResponse(SoapResponse("GetXml", value));
    ScriptedServer pieces(AnswerInPieces(reply, {100, 5000, 700000}));
    EXPECT_EQ(Call(pieces), std::u16string(value.begin(), value.end()));
    ScriptedServer chunked(Answer(HttpChunkedResponse(SoapResponse("GetXml", value), {4096})));
    EXPECT_EQ(Call(chunked), std::u16string(value.begin(), value.end()));
}

struct ShapeCase {
    const char* name;
    ConnectionScript script;
};

// Interim blocks before the final reply, whatever its framing and however its bytes arrive:
// the value comes back and the client does not wait for the server to close.
TEST_F(WebServiceClientTest, InterimRepliesBeforeTheFinalOneAreSkipped) {
    const std::string value = "<root>记录</root>";
    const std::string envelope = SoapResponse("GetXml", value);
    const std::string interim = HttpInterimResponse();
    const std::string twoInterim =
        HttpInterimResponse() + HttpInterimResponse(102, "Processing", "X-Step: 1\r\n");
    const std::string chunked = HttpChunkedResponse(envelope, {50, 7});
    // The cut at twoInterim.size() - 2 splits the blank line that ends the second interim block,
    // and the one at + 30 falls inside the final header. A reader that looks for the blank line
    // within a single read would miss it.
    const std::vector<ShapeCase> cases = {
        {"100 then Content-Length", Answer(interim + HttpResponse(envelope))},
        {"100 then chunked", Answer(interim + chunked)},
        {"two interim blocks then Content-Length, in pieces",
         AnswerInPieces(twoInterim + HttpResponse(envelope),
                        {10, twoInterim.size() - 2, twoInterim.size() + 30})},
        {"two interim blocks then chunked, in pieces",
         AnswerInPieces(twoInterim + chunked, {5, twoInterim.size(), twoInterim.size() + 90})},
    };
    for (const ShapeCase& c : cases) {
        ScriptedServer server(c.script);
        EXPECT_EQ(Call(server), u"<root>记录</root>") << c.name;
    }
}

// "Content-Length: 0" beside chunked: the chunked body is read, whether the blank line comes
// in the read that brings the length or in a later one.
TEST_F(WebServiceClientTest, ChunkedFramingWinsOverAZeroLengthInAnyRead) {
    const std::string envelope = SoapResponse("GetXml", "v");
    const std::string header =
        "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Built for its body alone: what follows its blank line is joined to the header above, which
    // carries both framings.
    const std::string framed = HttpChunkedResponse(envelope, {});
    const std::string reply = header + framed.substr(framed.find("\r\n\r\n") + 4);
    const std::size_t lengthLineEnd = header.find("\r\nTransfer");
    // The header is 66 bytes long. Cut 0 stands for the whole reply in one piece; 36 ends the
    // first piece right after the length line, before the chunked header is seen; 65 holds back
    // the last byte of the blank line.
    for (std::size_t cut : {std::size_t{0}, lengthLineEnd + 2, header.size() - 1}) {
        ScriptedServer server(cut == 0 ? Answer(reply) : AnswerInPieces(reply, {cut}));
        EXPECT_EQ(Call(server), u"v") << "cut at " << cut;
    }
}

// Pairs what the server does on the connection with the message that the caller must then see.
struct FailureCase {
    const char* name;
    ConnectionScript script;
    std::u16string message;
};

// The cases fall into groups by message. A connection or page without an envelope names the method
// called; a fault or error header passes on the server's own text; a body that is cut or not
// well-formed is a parse error; a length that is zero or has no digits has a message of its own.
std::vector<FailureCase> FailureCases() {
    // Two elements in the Body leave no single response element to take the value from.
    const std::string twoChildren = SoapEnvelope("<a/> <b/>");
    const std::string envelope = SoapResponse("GetXml", std::string(300, 'r'));
    const std::string whole = HttpResponse(envelope);
    const std::string chunked = HttpChunkedResponse(envelope, {64});
    // Several cuts remove very little, to show that completeness is judged by the framing.
    // Dropping the last 5 bytes of the chunked reply takes just the closing "0\r\n\r\n", and the
    // case with four padding bytes loses only those, so the envelope is whole both times and still
    // refused. The Body cases show that the prefix counts as spelled: SOAP:Body is not soap:Body
    // though both prefixes share a namespace, and without its declaration the text does not parse
    // at all.
    return {
        {"HTTP error page", Answer(HttpErrorPage()), u"WebService调用错误: GetXml"},
        {"accepted then closed", AcceptThenClose(), u"WebService调用错误: GetXml"},
        {"closed after the request", ConnectionScript().Close(), u"WebService调用错误: GetXml"},
        {"SOAP fault", Answer(HttpResponse(SoapFault("soap:Server", "服务出错"), 500)),
         u"WebService函数调用返回错误: soap:Server服务出错"},
        {"error header", Answer(HttpResponse(SoapErrorHeader("GetXml", "记录不存在"))),
         u"记录不存在"},
        {"no soap:Body",
         Answer(HttpResponse(
             "<soap:Envelope xmlns:soap=\"s\" xmlns:SOAP=\"s\"><SOAP:Body/></soap:Envelope>")),
         u"WebService解析返回值错误."},
        {"envelope that is not well-formed",
         Answer(HttpResponse("<soap:Envelope xmlns:soap=\"s\"><SOAP:Body/></soap:Envelope>")),
         u"解析SOAP XML错误."},
        {"two children in the Body", Answer(HttpResponse(twoChildren)), u"获取函数返回值错误."},
        {"body cut off inside the value", AnswerCutOff(whole, whole.size() - 40),
         u"解析SOAP XML错误."},
        {"whole envelope, but short of its length",
         AnswerCutOff(HttpResponse(envelope + "\r\n\r\n"),
                      HttpResponse(envelope + "\r\n\r\n").size() - 4),
         u"解析SOAP XML错误."},
        {"chunked body cut off before its last chunk", AnswerCutOff(chunked, chunked.size() - 5),
         u"解析SOAP XML错误."},
        {"chunked body cut off inside a chunk", AnswerCutOff(chunked, chunked.size() / 2),
         u"解析SOAP XML错误."},
        {"envelope without length cut off",
         AnswerThenClose(HttpResponseUntilClose(envelope.substr(0, envelope.size() - 20))),
         u"解析SOAP XML错误."},
        {"interim block, then a cut body",
         AnswerCutOff(HttpInterimResponse() + whole,
                      HttpInterimResponse().size() + whole.size() - 1),
         u"解析SOAP XML错误."},
        {"Content-Length 0", Answer("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"),
         u"获取Content-Length错误."},
        {"Content-Length without digits",
         Answer("HTTP/1.1 200 OK\r\nContent-Length: none\r\n\r\n" + twoChildren),
         u"获取Content-Length错误."},
    };
}

TEST_F(WebServiceClientTest, EveryFailureReachesTheCallerWithItsMessage) {
    // The reference is not const so that the script can be moved out; the loop keeps the returned
    // vector alive until it ends.
    for (FailureCase& c : FailureCases()) {
        ScriptedServer server(std::move(c.script));
        // A call that succeeds yields MessageOf's own marker text, which equals none of the
        // expected messages, so a missing exception fails the case.
        EXPECT_EQ(MessageOf([&] { Call(server); }), c.message) << c.name;
    }
}

// Past SOAPCLIENT_MAX_REPLY_BYTES a reply fails as a cut one, however it runs on; the server
// streaming without end stops once the client has closed.
TEST_F(WebServiceClientTest, ReplyPastTheReplyBoundFails) {
    const std::string large = HttpResponse(SoapResponse("GetXml", std::string(100000, 'x')));
    const std::string chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    {
        // The same reply is first read without a bound, so its later failure can come only from
        // the setting. That the setting then works also shows it is not fixed by the first call in
        // the process.
        ScriptedServer server(Answer(large));
        EXPECT_EQ(Call(server), std::u16string(100000, u'x')) << "without the setting";
    }
    ScopedEnvironment bound("SOAPCLIENT_MAX_REPLY_BYTES", "65536");
    // The replies exceed 65536 bytes in different parts: body, chunks, trailer and interim blocks.
    // Bytes that never become part of the value therefore count towards the bound too. In the
    // chunk case "3e8" is hexadecimal for the 1000 bytes that follow it.
    std::vector<ShapeCase> cases = {
        {"Content-Length reply larger than the bound", Answer(large)},
        {"body without length or end",
         AnswerEndlessly(HttpResponseUntilClose("<soap:Envelope>"), std::string(1000, 'x'))},
        {"chunks without a last one",
         AnswerEndlessly(chunkedHead, "3e8\r\n" + std::string(1000, 'c') + "\r\n")},
        {"trailer without end", AnswerEndlessly(chunkedHead + "0\r\n", "X-T: 1\r\n")},
        {"interim blocks without end", AnswerEndlessly("", HttpInterimResponse())},
    };
    for (ShapeCase& c : cases) {
        ScriptedServer server(std::move(c.script));
        EXPECT_EQ(MessageOf([&] { Call(server); }), u"解析SOAP XML错误.") << c.name;
    }
}

TEST_F(WebServiceClientTest, ServerThatNeverAnswersEndsWithTheReceiveTimeout) {
    ScopedEnvironment timeout("SOAPCLIENT_RECEIVE_TIMEOUT", "0.2");
    ScriptedServer server(NeverAnswer());
    // A timeout before any reply gives the same message as a connection closed without one.
    EXPECT_EQ(MessageOf([&] { Call(server); }), u"WebService调用错误: GetXml");
    // The client must also close its connection when it gives up, not just report the error.
    EXPECT_TRUE(server.WaitForClientClose(0, kWaitLimit));
}

TEST_F(WebServiceClientTest, PortThatIsNoNumberFailsToConnect) {
    // The constructor runs outside MessageOf, so it must accept the URL; the bad port surfaces at
    // the call, as a failure to connect.
    WebServiceClient client(u"http://127.0.0.1:http/p", u"urn:wsORDO");
    EXPECT_EQ(MessageOf([&] { client.Call(u"GetXml", {}); }), u"链接WebService服务器错误.");
}

TEST_F(WebServiceClientTest, SecondCallStartsWithTheStandbyServerTheFirstUsed) {
    // This has to precede the ScopedEnvironment below, because the macro unsets the variable while
    // it probes the list.
    EMRCLIENT_REQUIRE_FRESH_STANDBY_LIST();
    std::string reply = HttpResponse(SoapResponse("GetXml", "from standby"));
    ScriptedServer standby(Answer(reply), {"127.0.0.3"});
    ScopedEnvironment standbyList("SOAPCLIENT_STANDBY_SERVER", "127.0.0.3");
    const std::string down = AddressClosedOn(standby.port());
    // The URL is put together by hand since it must name the refusing address on the standby
    // server's port, as standby entries are tried on the endpoint's port.
    WebServiceClient client(Wide("http://" + down + ":" + std::to_string(standby.port()) + kPath),
                            u"urn:wsORDO");
    EXPECT_EQ(client.Call(u"GetXml", {}), u"from standby");

    // The endpoint is up now; the client still goes to the standby server first.
    ScriptedServer endpoint(Answer(HttpResponse(SoapResponse("GetXml", "from endpoint"))),
                            {down, standby.port()});
    EXPECT_EQ(client.Call(u"GetXml", {}), u"from standby");
    EXPECT_EQ(endpoint.ConnectionCount(), 0u);
    ASSERT_TRUE(standby.WaitForRequests(2, kWaitLimit));
    std::string second = standby.Requests().at(1);
    // The line breaks on both sides make the search match the complete Host header and not a part
    // of another line.
    EXPECT_NE(second.find("\r\nHost: 127.0.0.3:" + std::to_string(standby.port()) + "\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace emrclient
