// SPDX-License-Identifier: Apache-2.0
// InitParser and InitParser3, through the library as a host loads it.
#include <cstdlib>

#include "exports/record_test_support.h"

namespace emrclient::testing {
namespace {

// Covers the two exports that make exactly one SOAP call and hand its return value to the host.
// InitParser calls GetXml and reports failure through its return code alone, leaving the buffer
// untouched; InitParser3 calls GetTemplateXml and writes a failure text into the buffer. The tests
// compare the recorded requests, the conversion of replies to the code page, and the outcome of
// broken replies and of values that can't be sent.
const std::string kBasePath = "POST /wsORDO/wsORDO.dll?Handler=BaseEMRService HTTP/1.1";

class SingleCallTest : public RecordExportTest {
  protected:
    void SetUp() override { unsetenv("SOAPCLIENT_STANDBY_SERVER"); }
};

// InitParser doesn't interpret the type. Values that select other calls in InitParser2, such as
// "6", "50" and "0", all go to GetXml here, and spaces, leading zeros and empty text are sent as
// they stand.
TEST_F(SingleCallTest, InitParserSendsTheValuesAsGiven) {
    const char* types[] = {" 12", "007", "abc", "0", "6", "50", "60", ""};
    for (const char* type : types) {
        ScriptedServer server(Answer(Reply("<doc/>")));
        HostBuffer buffer;
        ASSERT_EQ(library.InitParser()(ServerText(server).c_str(), "R1", type, buffer.data()), 1)
            << type;
        EXPECT_TRUE(buffer.Holds("<doc/>"));
        ASSERT_TRUE(server.WaitForRequests(1, std::chrono::seconds(5)));
        const std::string request = server.Requests().at(0);
        EXPECT_EQ(RequestLine(request), kBasePath);
        EXPECT_EQ(SoapAction(request), "SOAPAction: \"urn:wsORDO/GetXml\"");
        std::string typeElement = "<lngType>" + std::string(type) + "</lngType>";
        EXPECT_EQ(MethodElement(request, "GetXml"),
                  "<GetXml xmlns=\"urn:wsORDO\"><bstrResidenceNo>R1</bstrResidenceNo>" +
                      typeElement + "</GetXml>")
            << type;
    }
}

// The return value is passed on as text and not parsed as a document: an encoding declaration that
// no longer fits the bytes stays as it is, and text that isn't XML arrives too.
TEST_F(SingleCallTest, DocumentArrivesUnchangedInTheCodePage) {
    const std::u16string documents[] = {
        u"<?xml version=\"1.0\" encoding=\"utf-16\"?><a>错误</a>",
        u"<?xml version=\"1.0\" encoding=\"utf-8\"?><a>错误</a>", u"not even XML & <",
        u"<a>\u0E01</a>",  // no form in code page 936: the code page's substitute
    };
    for (const std::u16string& document : documents) {
        std::string utf8;
        // Encodes the document as UTF-8 for the reply, one UTF-16 unit at a time. U+9519 becomes
        // E9 94 99: the top 4 bits, then 6, then 6. A surrogate pair would come out wrong, so
        // documents added to the list must stay within U+FFFF and outside the surrogates.
        for (char16_t c : document) {
            if (c < 0x80) {
                utf8 += static_cast<char>(c);
            } else if (c < 0x800) {
                utf8 += static_cast<char>(0xC0 | (c >> 6));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                utf8 += static_cast<char>(0xE0 | (c >> 12));
                utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        ScriptedServer server(Answer(Reply(utf8)));
        HostBuffer buffer;
        ASSERT_EQ(library.InitParser()(ServerText(server).c_str(), "R1", "2", buffer.data()), 1);
        std::u16string expected = document;
        if (expected == u"<a>\u0E01</a>") {
            expected = u"<a>?</a>";
        }
        EXPECT_TRUE(buffer.Holds(Gbk(expected))) << buffer.Text();
    }
}

// The README's buffer rule: a record that comes in one reply takes, in code page 936, no more
// bytes in the buffer than its text took in the reply (UTF-8 there; the envelope's escapes and
// framing only add to the reply). Characters of one, two, three and four UTF-8 bytes, one the
// code page lacks, and line ends.
TEST_F(SingleCallTest, ARecordTakesNoMoreBytesThanItsReplyCarried) {
    const std::string values[] = {
        "<record>plain ASCII text</record>",
        "<r>\xE4\xB8\xAD\xE6\x96\x87\xE7\x97\x85\xE5\x8E\x86</r>",  // 中文病历
        "<r>\xCE\xB1\xCE\xB2 \xC3\xA9 \xD0\x96</r>",                // αβ é Ж
        "<r>\xF0\x9F\x98\x80 \xE0\xB8\x81</r>",  // a character past U+FFFF, one 936 lacks
        "<r>a\r\nb\rc\n</r>",
    };
    for (const std::string& value : values) {
        ScriptedServer server(Answer(Reply(value)));
        HostBuffer buffer;
        ASSERT_EQ(library.InitParser3()(ServerText(server).c_str(), "", "R1", "3", buffer.data()),
                  1)
            << value;
        EXPECT_LE(buffer.Text().size(), value.size()) << value;
    }
}

TEST_F(SingleCallTest, EmptyReturnValueGivesAZeroByte) {
    // Two forms of an empty result: a return element without text, and a response element with no
    // return element at all. Both are successes, so the buffer gets an empty string and isn't left
    // untouched.
    const std::string replies[] = {
        Reply(""),
        HttpResponse(SoapEnvelope("<RResponse xmlns=\"urn:wsORDO\"/>")),
    };
    for (const std::string& reply : replies) {
        ScriptedServer server(Answer(reply));
        HostBuffer buffer;
        EXPECT_EQ(library.InitParser()(ServerText(server).c_str(), "R1", "2", buffer.data()), 1);
        EXPECT_TRUE(buffer.Holds(""));
        HostBuffer templateBuffer;
        EXPECT_EQ(
            library.InitParser3()(ServerText(server).c_str(), "", "R1", "3", templateBuffer.data()),
            1);
        EXPECT_TRUE(templateBuffer.Holds(""));
    }
}

// A refused connection and a SOAP fault look the same to the host: 0 and an untouched buffer. The
// return code is the only sign of failure, so the buffer must not be read after a 0.
TEST_F(SingleCallTest, InitParserFailsSilently) {
    HostBuffer unreachable;
    EXPECT_EQ(library.InitParser()(NobodyListens().c_str(), "R1", "2", unreachable.data()), 0);
    EXPECT_TRUE(unreachable.Untouched());

    ScriptedServer server(Answer(HttpResponse(SoapFault("soap:Server", "boom"))));
    HostBuffer fault;
    EXPECT_EQ(library.InitParser()(ServerText(server).c_str(), "R1", "2", fault.data()), 0);
    EXPECT_TRUE(fault.Untouched());
}

// A reply that does not arrive whole is no record, however much of it arrived; interim blocks
// before the reply change nothing.
TEST_F(SingleCallTest, InitParserGivesARecordOnlyForAWholeReply) {
    const std::string record = "<root>" + std::string(400, 'r') + "</root>";
    const std::string whole = Reply(record);
    const std::string chunked = HttpChunkedResponse(SoapResponse("GetEntireRecord", record), {100});
    struct ShapeCase {
        const char* name;
        ConnectionScript script;
    };
    // In the chunked case the 5 bytes held back are the closing "0\r\n\r\n", so the entire record
    // has arrived and only the end marker is missing; it still counts as cut off. The third case
    // counts its 300 bytes from the end of the interim block, to put the cut inside the real
    // reply.
    ShapeCase cut[] = {
        {"closed inside the return value", AnswerCutOff(whole, whole.size() / 2)},
        {"closed before the last chunk", AnswerCutOff(chunked, chunked.size() - 5)},
        {"interim block, then closed inside the return value",
         AnswerCutOff(HttpInterimResponse() + whole, HttpInterimResponse().size() + 300)},
    };
    for (ShapeCase& c : cut) {
        // The script is moved into the server, so each case can be played only once and the table
        // can't be const.
        ScriptedServer server(std::move(c.script));
        HostBuffer buffer;
        EXPECT_EQ(library.InitParser()(ServerText(server).c_str(), "R1", "2", buffer.data()), 0)
            << c.name;
        EXPECT_TRUE(buffer.Untouched()) << c.name;
    }
    // The counterpart to the cuts: with the same interim block and the complete reply the record
    // comes through, so the failures above are due to the missing bytes.
    ScriptedServer interim(Answer(HttpInterimResponse() + whole));
    HostBuffer buffer;
    EXPECT_EQ(library.InitParser()(ServerText(interim).c_str(), "R1", "2", buffer.data()), 1);
    EXPECT_TRUE(buffer.Holds(record));
}

// The template number is sent as text, so " 07" keeps its space and its zero. The second argument
// appears nowhere in the method element.
TEST_F(SingleCallTest, InitParser3SendsTheTemplateRequest) {
    ScriptedServer server(Answer(Reply("<template/>")));
    HostBuffer buffer;
    ASSERT_EQ(
        library.InitParser3()(ServerText(server).c_str(), "ignored", "R1", " 07", buffer.data()),
        1);
    EXPECT_TRUE(buffer.Holds("<template/>"));
    ASSERT_TRUE(server.WaitForRequests(1, std::chrono::seconds(5)));
    const std::string request = server.Requests().at(0);
    EXPECT_EQ(RequestLine(request), kBasePath);
    EXPECT_EQ(SoapAction(request), "SOAPAction: \"urn:wsORDO/GetTemplateXml\"");
    EXPECT_EQ(MethodElement(request, "GetTemplateXml"),
              "<GetTemplateXml xmlns=\"urn:wsORDO\"><bstrResidenceNo>R1</bstrResidenceNo>"
              "<lngTemplate> 07</lngTemplate></GetTemplateXml>");
}

TEST_F(SingleCallTest, InitParser3IgnoresItsSecondArgument) {
    ScriptedServer server(Answer(Reply("<t>\xE9\x94\x99</t>")));
    HostBuffer first;
    HostBuffer second;
    ASSERT_EQ(library.InitParser3()(ServerText(server).c_str(), "one", "R1", "3", first.data()), 1);
    ASSERT_EQ(library.InitParser3()(ServerText(server).c_str(), "\xB4\xED another", "R1", "3",
                                    second.data()),
              1);
    ASSERT_TRUE(server.WaitForRequests(2, std::chrono::seconds(5)));
    // Compares the complete requests, headers included. Both calls go to the same server, because
    // a different port could make the requests differ for a reason unrelated to the argument.
    EXPECT_EQ(server.Requests().at(0), server.Requests().at(1));
    EXPECT_EQ(first.Text(), second.Text());
    EXPECT_TRUE(first.Holds("<t>\xB4\xED</t>"));
}

TEST_F(SingleCallTest, InitParser3WritesTheFailureText) {
    struct FailureCase {
        const char* name;
        ConnectionScript script;
        std::u16string message;
    };
    // The long run of text makes the reply big enough to lose its last 100 bytes after the headers
    // and the start of the envelope have gone out, so the "cut off" case fails in parsing the
    // envelope and not earlier.
    const std::string whole = Reply("<template>" + std::string(300, 't') + "</template>");
    // Each stage of a call has its own text. A fault gives the prefix, code and string joined
    // together; an error header gives its message alone; a reply without an envelope names the
    // method that was called.
    FailureCase cases[] = {
        {"fault", Answer(HttpResponse(SoapFault("soap:Server", "无此模板"))),
         u"WebService函数调用返回错误: soap:Server无此模板"},
        {"error header", Answer(HttpResponse(SoapErrorHeader("R", "模板库不可用"))),
         u"模板库不可用"},
        {"no envelope", Answer(HttpErrorPage()), u"WebService调用错误: GetTemplateXml"},
        {"length 0", Answer("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"),
         u"获取Content-Length错误."},
        {"cut off", AnswerCutOff(whole, whole.size() - 100), u"解析SOAP XML错误."},
    };
    for (FailureCase& c : cases) {
        ScriptedServer server(std::move(c.script));
        HostBuffer buffer;
        EXPECT_EQ(library.InitParser3()(ServerText(server).c_str(), "", "R1", "3", buffer.data()),
                  0)
            << c.name;
        EXPECT_TRUE(buffer.Holds(Gbk(c.message))) << c.name << ": " << buffer.Text();
    }
    HostBuffer unreachable;
    EXPECT_EQ(library.InitParser3()(NobodyListens().c_str(), "", "R1", "3", unreachable.data()), 0);
    EXPECT_TRUE(unreachable.Holds(Gbk(u"链接WebService服务器错误.")));
}

// A value with a control character XML 1.0 cannot carry: the call fails before it connects,
// InitParser with 0 and the buffer untouched, InitParser2 and InitParser3 with the text of a
// failure that has no message of its own. Tab, line feed and carriage return are sent.
TEST_F(SingleCallTest, AValueNoEnvelopeCanCarryIsNeverSent) {
    ScriptedServer server(Answer(Reply("<doc/>")));
    const std::string endpoint = ServerText(server);
    // Starts at 1 because the values are passed as C strings, where a zero byte would simply end
    // the text.
    for (char c = 1; c < 0x20; ++c) {
        const std::string value = std::string("P") + c + "D";
        HostBuffer silent;
        HostBuffer chart;
        HostBuffer report;
        HostBuffer templated;
        // The character goes into a different parameter each time: residence number, patient ID,
        // event number and template number. The check must therefore hold for every value sent,
        // not just for one field.
        const int32_t codes[] = {
            library.InitParser()(endpoint.c_str(), value.c_str(), "2", silent.data()),
            library.InitParser2()(endpoint.c_str(), value.c_str(), "R1", "6", chart.data()),
            library.InitParser2()(endpoint.c_str(), "P1", value.c_str(), "50", report.data()),
            library.InitParser3()(endpoint.c_str(), "", "R1", value.c_str(), templated.data()),
        };
        const bool character = c == '\t' || c == '\n' || c == '\r';
        for (int32_t code : codes) {
            EXPECT_EQ(code, character ? 1 : 0) << static_cast<int>(c);
        }
        if (!character) {
            EXPECT_TRUE(silent.Untouched()) << static_cast<int>(c);
            for (const HostBuffer* buffer : {&chart, &report, &templated}) {
                EXPECT_TRUE(buffer->Holds(Gbk(u"未知错误"))) << static_cast<int>(c);
            }
        }
    }
    // Only the three characters reached the server, with one call each (a chart without an
    // intime makes one).
    EXPECT_EQ(server.ConnectionCount(), 3u * 4u);
}

// A request many times a socket's send buffer goes out whole and in order: a send that stops
// where the system took only part of it, or one on a socket left non-blocking, would cut it.
// Every piece of the value differs, so a piece sent twice, left out or out of place shows.
TEST_F(SingleCallTest, ARequestLargerThanTheSendBufferArrivesWhole) {
    std::string residenceNo;
    for (int piece = 0; residenceNo.size() < (std::size_t{4} << 20); ++piece) {
        residenceNo += std::to_string(piece) + ",";
    }
    ScriptedServer server(Answer(Reply("<doc/>")));
    HostBuffer buffer;
    ASSERT_EQ(
        library.InitParser()(ServerText(server).c_str(), residenceNo.c_str(), "2", buffer.data()),
        1);
    EXPECT_TRUE(buffer.Holds("<doc/>"));
    ASSERT_TRUE(server.WaitForRequests(1, std::chrono::seconds(10)));
    EXPECT_EQ(MethodElement(server.Requests().at(0), "GetXml"),
              "<GetXml xmlns=\"urn:wsORDO\"><bstrResidenceNo>" + residenceNo +
                  "</bstrResidenceNo><lngType>2</lngType></GetXml>");
}

TEST_F(SingleCallTest, PortThatIsNoNumberCannotBeReached) {
    // Letters read as port 0.
    HostBuffer buffer;
    EXPECT_EQ(library.InitParser3()("127.0.0.1:abc", "", "R1", "3", buffer.data()), 0);
    EXPECT_TRUE(buffer.Holds(Gbk(u"链接WebService服务器错误.")));
}

}  // namespace
}  // namespace emrclient::testing
