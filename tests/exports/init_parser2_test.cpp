// SPDX-License-Identifier: Apache-2.0
// InitParser2: the record-type dispatch, the temperature chart, the composite record.
#include <cstdlib>

#include "exports/record_test_support.h"

namespace emrclient::testing {
namespace {

// Drives InitParser2 against a scripted server and checks both sides: the SOAP requests the server
// recorded and the text left in the host's buffer. The type text selects the path. 6 asks for the
// entire record and then for one day's record, 50 and 60 fetch a report in one call, and other
// non-zero numbers fetch a base record. A type that reads as 0 builds a composite from the base
// record of type 2 and the temperature chart. Scripts in a list answer successive connections, so
// their order must match the order of the calls.
const std::string kBase = "POST /wsORDO/wsORDO.dll?Handler=BaseEMRService HTTP/1.1";
const std::string kTemperature = "POST /wsORDO/wsORDO.dll?Handler=wstemperatureService HTTP/1.1";
const std::string kLisPacs = "POST /wsORDO/wsORDO.dll?Handler=LisPacsService HTTP/1.1";

std::string GetXmlElement(const std::string& type) {
    return "<GetXml xmlns=\"urn:wsORDO\"><bstrResidenceNo>R1</bstrResidenceNo><lngType>" + type +
           "</lngType></GetXml>";
}
const std::string kEntireRecordElement =
    "<GetEntireRecord xmlns=\"urn:wsORDO\"><bstrEventNo>R1</bstrEventNo>"
    "<bstrPatientID>P1</bstrPatientID><lngWeek>1</lngWeek></GetEntireRecord>";

class InitParser2Test : public RecordExportTest {
  protected:
    // Clears the variable so that the results don't depend on the environment the tests are run
    // from.
    void SetUp() override { unsetenv("SOAPCLIENT_STANDBY_SERVER"); }

    // Runs InitParser2 for patient P1, residence R1 against server.
    int32_t Fetch(const ScriptedServer& server, const char* type, HostBuffer& buffer) {
        return library.InitParser2()(ServerText(server).c_str(), "P1", "R1", type, buffer.data());
    }
};

struct DispatchCase {
    const char* type;
    // Points at one of the request-line constants above, which outlive the table.
    const std::string* requestLine;
    std::string methodElement;
};

// The number read from the text selects the path, but the text itself is what gets sent: "7a"
// reads as 7 and goes out as "7a". Text without a leading number, and a number beyond 32 bits such
// as 2147483648, reads as 0 and so takes the composite path.
TEST_F(InitParser2Test, RecordTypeSelectsTheFirstCall) {
    const DispatchCase cases[] = {
        {"6", &kTemperature, kEntireRecordElement},
        {" 6", &kTemperature, kEntireRecordElement},
        {"+6", &kTemperature, kEntireRecordElement},
        {"06", &kTemperature, kEntireRecordElement},
        {"6a", &kTemperature, kEntireRecordElement},
        {"-6", &kBase, GetXmlElement("-6")},
        {"7", &kBase, GetXmlElement("7")},
        {" 7", &kBase, GetXmlElement(" 7")},
        {"7a", &kBase, GetXmlElement("7a")},
        {"2147483647", &kBase, GetXmlElement("2147483647")},
        {"-2147483648", &kBase, GetXmlElement("-2147483648")},
        // The composite record starts with the base record of type 2.
        {"", &kBase, GetXmlElement("2")},
        {"abc", &kBase, GetXmlElement("2")},
        {"0", &kBase, GetXmlElement("2")},
        {"0x32", &kBase, GetXmlElement("2")},
        {"2147483648", &kBase, GetXmlElement("2")},
        {"50", &kLisPacs,
         "<GetLisReport xmlns=\"urn:wsORDO\"><bstrEventNo>R1</bstrEventNo>"
         "<bstrPatientID>P1</bstrPatientID></GetLisReport>"},
        {"60", &kLisPacs,
         "<GetPacsReport xmlns=\"urn:wsORDO\"><bstrEventNo>R1</bstrEventNo>"
         "<bstrPatientID>P1</bstrPatientID></GetPacsReport>"},
    };
    for (const DispatchCase& c : cases) {
        // The reply has no intime element, so the chart and composite paths also end with 1
        // without needing a day's record. Only the first request is compared, which is enough to
        // tell the paths apart.
        ScriptedServer server(Answer(Reply("<x/>")));
        HostBuffer buffer;
        EXPECT_EQ(Fetch(server, c.type, buffer), 1) << c.type;
        ASSERT_TRUE(server.WaitForRequests(1, std::chrono::seconds(5)));
        const std::string request = server.Requests().at(0);
        EXPECT_EQ(RequestLine(request), *c.requestLine) << c.type;
        // Cuts the method name out of the expected element. For "<GetXml xmlns=..." the space is
        // at index 7, so 6 characters from index 1 give "GetXml".
        std::string method = c.methodElement.substr(1, c.methodElement.find(' ') - 1);
        EXPECT_EQ(SoapAction(request), "SOAPAction: \"urn:wsORDO/" + method + "\"") << c.type;
        EXPECT_EQ(MethodElement(request, method), c.methodElement) << c.type;
    }
}

// Unchanged means the same characters, not the same bytes: the reply is UTF-8 and the buffer is in
// the code page, so the three bytes E9 94 99 arrive as B4 ED. No xid attributes are added to a
// report, unlike the chart.
TEST_F(InitParser2Test, ReportsArriveUnchanged) {
    ScriptedServer server(Answer(Reply("<report>\xE9\x94\x99</report>")));
    HostBuffer lis;
    ASSERT_EQ(Fetch(server, "50", lis), 1);
    EXPECT_TRUE(lis.Holds("<report>\xB4\xED</report>"));
    HostBuffer pacs;
    ASSERT_EQ(Fetch(server, "60", pacs), 1);
    EXPECT_TRUE(pacs.Holds("<report>\xB4\xED</report>"));
}

// The first reply holds two intime elements, and the first in document order supplies the date, so
// "x" must not appear in the second request. In the day's record each element gets an xid equal to
// its own name, which also replaces an xid already there: "old" becomes "root". The XML
// declaration is written anew.
TEST_F(InitParser2Test, TemperatureChartMarksEveryElement) {
    ScriptedServer server({
        Answer(Reply("<root><week><intime>2026-12-01</intime></week><intime>x</intime></root>")),
        Answer(Reply("<?xml version=\"1.0\" encoding=\"utf-16\"?>"
                     "<root xid=\"old\"><a>1</a><b><c/></b></root>")),
    });
    HostBuffer buffer;
    ASSERT_EQ(Fetch(server, "6", buffer), 1) << buffer.Text();
    EXPECT_TRUE(
        buffer.Holds("<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\" ?>"
                     "<root xid=\"root\"><a xid=\"a\">1</a><b xid=\"b\"><c xid=\"c\"/>"
                     "</b></root>"))
        << buffer.Text();
    ASSERT_TRUE(server.WaitForRequests(2, std::chrono::seconds(5)));
    const std::string day = server.Requests().at(1);
    EXPECT_EQ(RequestLine(day), kTemperature);
    EXPECT_EQ(MethodElement(day, "GetDayRecord"),
              "<GetDayRecord xmlns=\"urn:wsORDO\"><bstrDate>2026-12-01</bstrDate>"
              "<bstrEventNo>R1</bstrEventNo><bstrPatientID>P1</bstrPatientID></GetDayRecord>");
}

TEST_F(InitParser2Test, TemperatureChartWithoutIntimeMakesOneCall) {
    // Three ways of having no intime: a document without one, an empty return value, and text that
    // doesn't parse. None of them is a failure: the call returns 1 with an empty text.
    const std::string firstReplies[] = {Reply("<root><date>1</date></root>"), Reply(""),
                                        Reply("not a document")};
    for (const std::string& first : firstReplies) {
        // The second script would answer a day's request if one were made, so a wrong second call
        // shows in the connection count and not as an error from the server.
        ScriptedServer server({Answer(first), Answer(Reply("<root/>"))});
        HostBuffer buffer;
        ASSERT_EQ(Fetch(server, "6", buffer), 1);
        EXPECT_TRUE(buffer.Holds(""));
        ASSERT_TRUE(server.WaitForRequests(1, std::chrono::seconds(5)));
        EXPECT_EQ(server.ConnectionCount(), 1u);
    }
}

// An intime that is present but empty is not the same as a missing one: the second call is still
// made, with an empty bstrDate.
TEST_F(InitParser2Test, EmptyIntimeSendsAnEmptyDate) {
    ScriptedServer server({Answer(Reply("<root><intime/></root>")), Answer(Reply("<d/>"))});
    HostBuffer buffer;
    ASSERT_EQ(Fetch(server, "6", buffer), 1);
    ASSERT_TRUE(server.WaitForRequests(2, std::chrono::seconds(5)));
    EXPECT_NE(server.Requests().at(1).find("<bstrDate></bstrDate>"), std::string::npos);
}

// The composite wraps its parts in a new root, so elements named root inside them become sub_root,
// at every depth and not just at the top. The chart is marked before it is renamed, which is why
// its element is sub_root but its xid is still "root".
TEST_F(InitParser2Test, CompositeRecordLayout) {
    ScriptedServer server({
        Answer(Reply("<root><p>base<root>inner</root></p></root>")),
        Answer(Reply("<root><intime>2026-12-01</intime></root>")),
        Answer(Reply("<root><t>36</t></root>")),
    });
    HostBuffer buffer;
    ASSERT_EQ(Fetch(server, "0", buffer), 1) << buffer.Text();
    EXPECT_TRUE(
        buffer.Holds("<?xml version=\"1.0\" encoding=\"utf-16\"?><root>"
                     "<sub_root><p>base<sub_root>inner</sub_root></p></sub_root>"
                     "<sub_root xid=\"root\"><t xid=\"t\">36</t></sub_root></root>"))
        << buffer.Text();
    ASSERT_TRUE(server.WaitForRequests(3, std::chrono::seconds(5)));
    const std::vector<std::string> requests = server.Requests();
    EXPECT_EQ(RequestLine(requests.at(0)), kBase);
    EXPECT_NE(MethodElement(requests.at(1), "GetEntireRecord"), "");
    EXPECT_NE(MethodElement(requests.at(2), "GetDayRecord"), "");
}

TEST_F(InitParser2Test, CompositeLeavesOutPartsWithoutADocumentElement) {
    struct PartsCase {
        std::string base;
        std::string entire;
        std::string expected;
    };
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-16\"?><root>";
    // In the first case the empty base record drops out and only the chart's marked root remains.
    // In the second the entire record has no intime, so the chart adds nothing and the third reply
    // stays unused. With both parts empty, the result is still a document with an empty root.
    const PartsCase cases[] = {
        {"", "<r><intime>d</intime></r>", head + "<sub_root xid=\"root\"/></root>"},
        {"<base/>", "<r/>", head + "<base/></root>"},
        {"", "", head + "</root>"},
        // Only elements named exactly root are renamed; the text stays well-formed.
        {"<rootx>a</rootx>", "", head + "<rootx>a</rootx></root>"},
    };
    for (const PartsCase& c : cases) {
        ScriptedServer server(
            {Answer(Reply(c.base)), Answer(Reply(c.entire)), Answer(Reply("<root/>"))});
        HostBuffer buffer;
        ASSERT_EQ(Fetch(server, "", buffer), 1);
        EXPECT_TRUE(buffer.Holds(c.expected)) << buffer.Text();
    }
}

// The base record and the first chart call succeed here and only the third call fails. The host
// must get 0 and the failure text alone, never a partial record. For a fault, that text is a fixed
// prefix followed directly by the fault code and the fault string.
TEST_F(InitParser2Test, CompositeFailureDiscardsWhatWasMerged) {
    ScriptedServer server({
        Answer(Reply("<root><p>base</p></root>")),
        Answer(Reply("<root><intime>d</intime></root>")),
        Answer(HttpResponse(SoapFault("soap:Server", "无当日记录"))),
    });
    HostBuffer buffer;
    EXPECT_EQ(Fetch(server, "0", buffer), 0);
    EXPECT_TRUE(buffer.Holds(Gbk(u"WebService函数调用返回错误: soap:Server无当日记录")))
        << buffer.Text();
}

// The base record comes first, and its failure ends the whole composite: no chart request follows,
// so the server sees one connection.
TEST_F(InitParser2Test, CompositeStopsAtAFailedBaseRecord) {
    ScriptedServer server(Answer(HttpResponse(SoapFault("soap:Server", "x"))));
    HostBuffer buffer;
    EXPECT_EQ(Fetch(server, "0", buffer), 0);
    ASSERT_TRUE(server.WaitForRequests(1, std::chrono::seconds(5)));
    EXPECT_EQ(server.ConnectionCount(), 1u);
}

TEST_F(InitParser2Test, FailureTexts) {
    HostBuffer unreachable;
    EXPECT_EQ(library.InitParser2()(NobodyListens().c_str(), "P1", "R1", "6", unreachable.data()),
              0);
    EXPECT_TRUE(unreachable.Holds(Gbk(u"链接WebService服务器错误.")));

    // With two elements in the envelope instead of a single response, the reply arrives and
    // parses, but no return value can be taken from it. That has a message of its own, distinct
    // from the one for a failed connection.
    ScriptedServer server(Answer(HttpResponse(SoapEnvelope("<a/><b/>"))));
    HostBuffer twoChildren;
    EXPECT_EQ(Fetch(server, "50", twoChildren), 0);
    EXPECT_TRUE(twoChildren.Holds(Gbk(u"获取函数返回值错误.")));
}

TEST_F(InitParser2Test, FailureOfTheXmlLibraryGivesTheGenericText) {
    // An element that an entity reference brings in is read-only in the DOM, so marking it
    // raises the DOM's own exception: no message of the library's.
    ScriptedServer server({
        Answer(Reply("<root><intime>d</intime></root>")),
        Answer(Reply("<!DOCTYPE root [<!ENTITY e \"<x>1</x>\">]><root>&e;</root>")),
    });
    HostBuffer buffer;
    EXPECT_EQ(Fetch(server, "6", buffer), 0);
    // These are the bytes RunExport writes for exceptions other than CCommException, as in the
    // "allocation" case of its failure table.
    EXPECT_TRUE(buffer.Holds("\xCE\xB4\xD6\xAA\xB4\xED\xCE\xF3")) << buffer.Text();
}

}  // namespace
}  // namespace emrclient::testing
