// SPDX-License-Identifier: Apache-2.0
// The call log (SOAPCLIENT_LOG) through the library as a host loads it: the keys and values of
// a line for a success, each framing, a failover, a fault and a cut reply; no document text,
// parameter value or xid in it; whole lines from 8 threads, and from 16 each line with the
// calls of its own export; and a log that cannot be written leaving every export's result and
// buffer exactly as without one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "exports/record_test_support.h"
#include "json_value.h"
#include "support/scoped_environment.h"

namespace emrclient::testing {
namespace {

using cli::JsonValue;
using cli::ParseJson;

// The expected "path" of a call, query string included. The template call is checked against this
// one and the lab report call against the other, so a call sent to the wrong service shows.
const std::string kBasePath = "/wsORDO/wsORDO.dll?Handler=BaseEMRService";
const std::string kLisPacsPath = "/wsORDO/wsORDO.dll?Handler=LisPacsService";

// A directory of the test's own, removed with what the test left in it.
class TemporaryDirectory {
  public:
    // A failure throws, so the test does not run on without a directory; the destructor does not
    // run then, and nothing has been made that would need removing.
    TemporaryDirectory() {
        // mkdtemp writes the chosen name over the six X characters, so the pattern must be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/emrclient-log-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    ~TemporaryDirectory() {
        // rm -rf removes whatever the test left, including FIFOs and symbolic links, without
        // following the links. A failure is only reported, since a destructor should not throw.
        const std::string command = "rm -rf '" + path_ + "'";
        if (std::system(command.c_str()) != 0) {
            ADD_FAILURE() << "could not remove " << path_;
        }
    }
    // A copy would remove the same directory a second time, possibly while the other object still
    // uses it.
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// A file that cannot be opened gives an empty string, so a log that was not written reads like one
// without lines. Binary mode keeps the bytes as they are.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The log's lines, each without its line end; the file must end with one.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // For "a\nb\n" the ends are found at 1 and 3, which gives "a" and "b" and leaves start at 4,
    // the size of the text. For "a\nb" start stays at 2 of 3: "b" is not returned and the check
    // below fails. An empty text passes with no lines.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "the log does not end with a line end";
    return lines;
}

// Gives each test a log of its own: the setting is in place before the test body runs, and the
// file itself appears only once an export writes to it.
class CallLogTest : public RecordExportTest {
  protected:
    // A standby server left in the surrounding environment would add attempts to the calls and
    // could turn an expected failure into a success.
    void SetUp() override { unsetenv("SOAPCLIENT_STANDBY_SERVER"); }

    std::string LogText() const { return ReadFile(logPath); }

    // The one line the log holds, parsed.
    JsonValue OnlyLine() const {
        // Too many lines fail the count but the first is still returned; with no line an empty
        // value is returned, so that front() is not called on an empty list and the caller's own
        // checks report the rest.
        const std::vector<std::string> lines = Lines(LogText());
        EXPECT_EQ(lines.size(), 1u);
        if (lines.empty()) {
            return JsonValue();
        }
        std::optional<JsonValue> line = ParseJson(lines.front());
        EXPECT_TRUE(line) << "not JSON: " << lines.front();
        return line.value_or(JsonValue());
    }

    // The order of these three members matters: the path is built from the directory and the
    // setting from the path. They are destroyed in reverse, so the variable is put back before the
    // directory goes.
    TemporaryDirectory directory;
    std::string logPath = directory.path() + "/calls.log";
    ScopedEnvironment logSetting{"SOAPCLIENT_LOG", logPath};
};

// Checks the type along with reading the value, so a null or a number where a string belongs fails
// here and not as a puzzling empty text. Number and Bool do the same for their types.
std::string Text(const JsonValue& value) {
    EXPECT_EQ(value.type, JsonValue::Type::String);
    return value.text;
}

// Values are compared as double, which holds whole numbers exactly up to 2^53, far above the byte
// counts, ports and codes checked here.
double Number(const JsonValue& value) {
    EXPECT_EQ(value.type, JsonValue::Type::Number);
    return value.number;
}

bool Bool(const JsonValue& value) {
    EXPECT_EQ(value.type, JsonValue::Type::Bool);
    return value.boolean;
}

// The keys every line has, in their order.
const std::vector<std::string> kFetchKeys = {"time",
                                             "pid",
                                             "tid",
                                             "version",
                                             "export",
                                             "record_type",
                                             "template",
                                             "patient_id_bytes",
                                             "residence_no_bytes",
                                             "calls",
                                             "code",
                                             "result_bytes",
                                             "failure",
                                             "reason",
                                             "server_text_units",
                                             "ms"};
// The line of GetXidData and GetXidData2. It has time, pid, tid, version, export, code and ms in
// common with a fetch line, which lets ExpectCommonValues serve both kinds.
const std::vector<std::string> kXidKeys = {"time",   "pid",       "tid",  "version",
                                           "export", "xml_bytes", "code", "ms"};
// The keys of one entry in "calls", that is, of one web-service request with all its connection
// attempts.
const std::vector<std::string> kCallKeys = {"path",          "method",   "attempts", "standby_used",
                                            "sent",          "received", "framing",  "status",
                                            "first_byte_ms", "ms"};
// The keys of one entry in a call's "attempts": one server tried, whether or not it could be
// reached.
const std::vector<std::string> kAttemptKeys = {"host",      "port",   "standby", "resolved",
                                               "connected", "reason", "ms"};

// Returns the keys in the order the parser holds them. Comparing whole lists therefore catches a
// missing key, an extra one and a changed order alike.
std::vector<std::string> Keys(const JsonValue& object) {
    std::vector<std::string> keys;
    for (const auto& member : object.members) {
        keys.push_back(member.first);
    }
    return keys;
}

void ExpectCommonValues(const JsonValue& line) {
    const std::string time = Text(line.Get("time"));
    // 2026-12-26T07:23:11.042Z
    EXPECT_EQ(time.size(), 24u) << time;
    // In the example above, position 10 is the T between date and time, 19 the point before the
    // milliseconds and 23 the closing Z, so the three pieces join to "T.Z".
    EXPECT_EQ(time.substr(10, 1) + time.substr(19, 1) + time.substr(23), "T.Z") << time;
    // The library is loaded into this very process, so the logged pid must be the test's own.
    EXPECT_EQ(Number(line.Get("pid")), static_cast<double>(::getpid()));
    EXPECT_GT(Number(line.Get("tid")), 0);
    EXPECT_EQ(Text(line.Get("version")), EMRCLIENT_VERSION);
    EXPECT_GE(Number(line.Get("ms")), 0);
}

TEST_F(CallLogTest, ASuccessfulFetchGivesEveryKeyAndItsValue) {
    const std::string reply = Reply("<doc>ok</doc>");
    ScriptedServer server(Answer(reply));
    HostBuffer buffer;
    ASSERT_EQ(library.InitParser3()(ServerText(server).c_str(), "", "R1001", "3", buffer.data()),
              1);
    // The request is read from the server's record further down, so wait until it is there;
    // Requests().at(0) would throw on an empty record.
    ASSERT_TRUE(server.WaitForRequests(1, std::chrono::seconds(5)));

    const JsonValue line = OnlyLine();
    EXPECT_EQ(Keys(line), kFetchKeys);
    ExpectCommonValues(line);
    EXPECT_EQ(Text(line.Get("export")), "InitParser3");
    EXPECT_TRUE(line.Get("record_type").IsNull());
    EXPECT_EQ(Text(line.Get("template")), "3");
    // InitParser3's second argument is not logged, not even as a length: the key is there but
    // null, which differs from a length of 0.
    EXPECT_TRUE(line.Get("patient_id_bytes").IsNull());
    // The length of "R1001"; the number itself must not be in the line.
    EXPECT_EQ(Number(line.Get("residence_no_bytes")), 5);
    EXPECT_EQ(Number(line.Get("code")), 1);
    EXPECT_EQ(Number(line.Get("result_bytes")), std::string("<doc>ok</doc>").size());
    // A success still has the three failure keys, each with null, so a reader of the log finds the
    // same keys in each fetch line.
    EXPECT_TRUE(line.Get("failure").IsNull());
    EXPECT_TRUE(line.Get("reason").IsNull());
    EXPECT_TRUE(line.Get("server_text_units").IsNull());

    ASSERT_EQ(line.Get("calls").items.size(), 1u);
    const JsonValue& call = line.Get("calls").items[0];
    EXPECT_EQ(Keys(call), kCallKeys);
    EXPECT_EQ(Text(call.Get("path")), kBasePath);
    EXPECT_EQ(Text(call.Get("method")), "GetTemplateXml");
    EXPECT_FALSE(Bool(call.Get("standby_used")));
    EXPECT_EQ(Number(call.Get("sent")), server.Requests().at(0).size());
    // Counts the whole reply as the server sent it, status line and headers included, while
    // result_bytes above counts only the document.
    EXPECT_EQ(Number(call.Get("received")), reply.size());
    EXPECT_EQ(Text(call.Get("framing")), "length");
    EXPECT_EQ(Number(call.Get("status")), 200);
    EXPECT_GE(Number(call.Get("first_byte_ms")), 0);
    // The times are nested: the first byte comes within the call, and the call within the export,
    // so each may not be longer than the one around it.
    EXPECT_GE(Number(call.Get("ms")), Number(call.Get("first_byte_ms")));
    EXPECT_GE(Number(line.Get("ms")), Number(call.Get("ms")));

    ASSERT_EQ(call.Get("attempts").items.size(), 1u);
    const JsonValue& attempt = call.Get("attempts").items[0];
    EXPECT_EQ(Keys(attempt), kAttemptKeys);
    EXPECT_EQ(Text(attempt.Get("host")), "127.0.0.1");
    EXPECT_EQ(Number(attempt.Get("port")), server.port());
    EXPECT_FALSE(Bool(attempt.Get("standby")));
    EXPECT_TRUE(Bool(attempt.Get("resolved")));
    EXPECT_TRUE(Bool(attempt.Get("connected")));
    EXPECT_TRUE(attempt.Get("reason").IsNull());
    EXPECT_GE(Number(attempt.Get("ms")), 0);
}

// One way of marking where a reply ends. The script belongs to the reply: one without a length is
// complete only when the server closes the connection, so it needs AnswerThenClose.
struct FramingCase {
    const char* name;
    std::string reply;
    ConnectionScript (*script)(std::string);
    int status;
};

TEST_F(CallLogTest, TheFramingAndStatusCodeAreThoseOfTheFinalReply) {
    const std::string envelope = SoapResponse("GetXml", "<doc/>");
    // In the last row an interim reply comes before the final one. Its status must not be logged,
    // yet its bytes count as received, because framing.reply.size() covers both.
    const FramingCase cases[] = {
        {"length", HttpResponse(envelope), Answer, 200},
        {"chunked", HttpChunkedResponse(envelope, {7}), Answer, 200},
        {"closed", HttpResponseUntilClose(envelope), AnswerThenClose, 200},
        {"length", HttpInterimResponse() + HttpResponse(envelope), Answer, 200},
    };
    for (const FramingCase& framing : cases) {
        // Empties the log of the round before, so that OnlyLine finds a single line again. In the
        // first round there is no file yet, so ENOENT is accepted.
        ASSERT_EQ(::truncate(logPath.c_str(), 0) == 0 || errno == ENOENT, true);
        // A new server for each round, as each one follows a single script.
        ScriptedServer server(framing.script(framing.reply));
        HostBuffer buffer;
        ASSERT_EQ(library.InitParser()(ServerText(server).c_str(), "R1", "2", buffer.data()), 1)
            << framing.name;
        const JsonValue line = OnlyLine();
        const JsonValue& call = line.Get("calls").items.at(0);
        EXPECT_EQ(Text(call.Get("framing")), framing.name) << framing.reply;
        EXPECT_EQ(Number(call.Get("status")), framing.status) << framing.name;
        EXPECT_EQ(Number(call.Get("received")), framing.reply.size()) << framing.name;
        EXPECT_EQ(Text(line.Get("record_type")), "2");
        EXPECT_TRUE(line.Get("template").IsNull());
    }
}

TEST_F(CallLogTest, AFailoverListsEveryAttemptInOrder) {
    ScriptedServer standby(Answer(Reply("<doc/>")));
    // The first server must refuse on the very port the standby listens on, because the standby
    // entries name no port and are tried on the first server's.
    const std::string down = AddressClosedOn(standby.port());
    const std::string port = std::to_string(standby.port());
    ScopedEnvironment servers("SOAPCLIENT_STANDBY_SERVER", "nonesuch.invalid;http://127.0.0.1");
    const std::string server = down + ":" + port;
    HostBuffer buffer;
    ASSERT_EQ(library.InitParser2()(server.c_str(), "P1", "R1", "50", buffer.data()), 1)
        << buffer.Text();

    const JsonValue line = OnlyLine();
    const JsonValue& call = line.Get("calls").items.at(0);
    EXPECT_EQ(Text(call.Get("path")), kLisPacsPath);
    EXPECT_EQ(Text(call.Get("method")), "GetLisReport");
    EXPECT_TRUE(Bool(call.Get("standby_used")));
    struct Expected {
        std::string host;
        bool standby, resolved, connected;
        const char* reason;
    };
    // One row per attempt in the order tried. A nullptr reason stands for JSON null, which is what
    // the attempt that connected must have.
    const Expected expected[] = {
        {down, false, true, false, "refused"},
        {"nonesuch.invalid", true, false, false, "not resolved"},
        {"127.0.0.1", true, true, true, nullptr},
    };
    const std::vector<JsonValue>& attempts = call.Get("attempts").items;
    // Fatal, because the loop indexes expected by the number of attempts and would run past its
    // end if there were more.
    ASSERT_EQ(attempts.size(), std::size(expected));
    for (std::size_t i = 0; i < attempts.size(); ++i) {
        EXPECT_EQ(Text(attempts[i].Get("host")), expected[i].host) << i;
        EXPECT_EQ(Number(attempts[i].Get("port")), standby.port()) << i;
        EXPECT_EQ(Bool(attempts[i].Get("standby")), expected[i].standby) << i;
        EXPECT_EQ(Bool(attempts[i].Get("resolved")), expected[i].resolved) << i;
        EXPECT_EQ(Bool(attempts[i].Get("connected")), expected[i].connected) << i;
        if (expected[i].reason == nullptr) {
            EXPECT_TRUE(attempts[i].Get("reason").IsNull()) << i;
        } else {
            EXPECT_EQ(Text(attempts[i].Get("reason")), expected[i].reason) << i;
        }
    }
    EXPECT_EQ(Text(line.Get("record_type")), "50");
    EXPECT_EQ(Number(line.Get("patient_id_bytes")), 2);
    EXPECT_EQ(Number(line.Get("code")), 1);
}

TEST_F(CallLogTest, NoServerConnectingLeavesTheCallWithoutReply) {
    const std::string server = NobodyListens();
    HostBuffer buffer;
    ASSERT_EQ(library.InitParser()(server.c_str(), "R1", "2", buffer.data()), 0);
    const JsonValue line = OnlyLine();
    EXPECT_EQ(Text(line.Get("failure")), "链接WebService服务器错误.");
    // Null and not 0: a failed fetch has no result, although a failure message is written to the
    // host's buffer.
    EXPECT_TRUE(line.Get("result_bytes").IsNull());
    const JsonValue& call = line.Get("calls").items.at(0);
    // The byte counts are plain zeros, while framing, status and first_byte_ms, which only a reply
    // can give, are null.
    EXPECT_EQ(Number(call.Get("sent")), 0);
    EXPECT_EQ(Number(call.Get("received")), 0);
    EXPECT_TRUE(call.Get("framing").IsNull());
    EXPECT_TRUE(call.Get("status").IsNull());
    EXPECT_TRUE(call.Get("first_byte_ms").IsNull());
    EXPECT_EQ(Text(call.Get("attempts").items.at(0).Get("reason")), "refused");
}

// A fault's text comes from the server, which may repeat a patient's name, ids in any form,
// dates: the log names the message by its key and fixed part and gives the length of the
// server's text, never the text; of the status line it gives the code, never the reason phrase.
// The host's buffer still gets the whole message.
TEST_F(CallLogTest, AFaultGivesItsKeyAndLengthButNoServerText) {
    // The same text twice: as UTF-16 for the expected buffer and the unit count, as UTF-8 for the
    // reply. A change to one must be made in the other too.
    const std::u16string faultText = u"病人 张三丰 PATID 7731 ＰＡＴＩＤ７７３１ 2026-12-01 未找到";
    const std::string faultUtf8 = "病人 张三丰 PATID 7731 ＰＡＴＩＤ７７３１ 2026-12-01 未找到";
    ScriptedServer server(Answer(HttpResponse(SoapFault("soap:Client", faultUtf8), 500)));
    HostBuffer buffer;
    ASSERT_EQ(
        library.InitParser2()(ServerText(server).c_str(), "P20931", "R77120", "60", buffer.data()),
        0);
    // The host gets the fixed part, the fault code and the fault string joined without a
    // separator, in GBK and not in the reply's UTF-8.
    EXPECT_TRUE(buffer.Holds(Gbk(u"WebService函数调用返回错误: soap:Client" + faultText)));
    const JsonValue line = OnlyLine();
    EXPECT_EQ(Number(line.Get("code")), 0);
    // Only the fixed part is logged, up to and including the colon and space behind which the
    // server's text would start.
    EXPECT_EQ(Text(line.Get("failure")), "WebService函数调用返回错误: ");
    EXPECT_EQ(Text(line.Get("reason")), "fault");
    // The length is in UTF-16 units, not in bytes: 11 for soap:Client and 42 for the fault string
    // make 53. In UTF-8 each of its Chinese characters alone would count three.
    EXPECT_EQ(Number(line.Get("server_text_units")),
              std::u16string(u"soap:Client").size() + faultText.size());
    EXPECT_TRUE(line.Get("result_bytes").IsNull());
    const JsonValue& call = line.Get("calls").items.at(0);
    EXPECT_EQ(Text(call.Get("method")), "GetPacsReport");
    EXPECT_EQ(Number(call.Get("status")), 500);
    EXPECT_EQ(Text(call.Get("framing")), "length");
}

// An envelope with header in front of its Body.
std::string WithHeader(std::string envelope, const std::string& header) {
    // Works on its own copy of the envelope. The text must contain <soap:Body>, since inserting at
    // npos throws.
    return envelope.insert(envelope.find("<soap:Body>"), header);
}

// Every way a server's words could reach a failure, and the status line's reason phrase: none
// of it is in the log, under every fetch export (InitParser has no patient id to redact).
TEST_F(CallLogTest, NoServerTextReachesTheLog) {
    // The escaped bytes are three Chinese characters in UTF-8, so both plain ASCII and multibyte
    // text are tried.
    const std::string secret = "PATID7731 \xe5\xbc\xa0\xe4\xb8\x89\xe4\xb8\xb0";
    // Three routes for the server's words: a fault together with the reason phrase, an error
    // header in front of an otherwise good body, and a five-byte body, "PATID", that is no
    // envelope at all. Each Content-Length fits its body, so none of these replies is cut short.
    const std::string replies[] = {
        "HTTP/1.1 500 " + secret +
            "\r\nContent-Length: " + std::to_string(SoapFault("soap:Server", secret).size()) +
            "\r\n\r\n" + SoapFault("soap:Server", secret),
        HttpResponse(WithHeader(SoapResponse("GetXml", "<doc/>"),
                                "<soap:Header>error:00000:" + secret + "</soap:Header>")),
        "HTTP/1.1 200 OK " + secret + "\r\nContent-Length: 5\r\n\r\n" + secret.substr(0, 5),
    };
    for (const std::string& reply : replies) {
        ScriptedServer server(Answer(reply));
        const std::string endpoint = ServerText(server);
        HostBuffer buffer;
        // The return codes must all be 0: a reply taken for a success would leave the failure keys
        // null and prove nothing about them.
        EXPECT_EQ(library.InitParser()(endpoint.c_str(), "7731", "2", buffer.data()), 0);
        EXPECT_EQ(library.InitParser2()(endpoint.c_str(), "X", "Y", "2", buffer.data()), 0);
        EXPECT_EQ(library.InitParser3()(endpoint.c_str(), "", "Y", "1", buffer.data()), 0);
    }
    const std::string log = LogText();
    // Three replies under three exports make nine lines. Without this count an empty log would
    // pass the search below.
    EXPECT_EQ(Lines(log).size(), 9u);
    // The pieces are searched separately, so that text logged in part is found too. The last is
    // just the first Chinese character of the secret.
    for (const std::string& part :
         {std::string("PATID"), std::string("7731"), std::string("\xe5\xbc\xa0")}) {
        EXPECT_EQ(log.find(part), std::string::npos) << part << " in\n" << log;
    }
    // Shows that the reply with the header failed for its own reason, named in the library's
    // words, and not as a general bad envelope.
    EXPECT_NE(log.find("\"reason\":\"error header\""), std::string::npos) << log;
}

TEST_F(CallLogTest, AnUnwritableParameterIsTheReasonAndNoAttemptIsMade) {
    ScriptedServer server(Answer(Reply("<doc/>")));
    HostBuffer buffer;
    // The control character 1 cannot be written in XML 1.0, so no request can be made from this
    // residence number.
    ASSERT_EQ(library.InitParser2()(ServerText(server).c_str(), "P1", "R\x01", "2", buffer.data()),
              0);
    const JsonValue line = OnlyLine();
    EXPECT_EQ(Text(line.Get("failure")), "未知错误");
    EXPECT_EQ(Text(line.Get("reason")), "unwritable parameter");
    // The call is listed even though nothing was sent; its empty list of attempts, with no
    // connection at the server, shows that it ended before connecting.
    ASSERT_EQ(line.Get("calls").items.size(), 1u);
    EXPECT_TRUE(line.Get("calls").items[0].Get("attempts").items.empty());
    EXPECT_EQ(server.ConnectionCount(), 0u);
}

TEST_F(CallLogTest, ACutReplyGivesTheBytesThatCameAndTheReadersMessage) {
    const std::string reply = Reply("<doc>a longer document</doc>");
    // Ten bytes short of the end is still inside the body: the headers arrive whole, so framing
    // and status are known, but fewer bytes come than Content-Length announces.
    const std::size_t kept = reply.size() - 10;
    ScriptedServer server(AnswerCutOff(reply, kept));
    HostBuffer buffer;
    ASSERT_EQ(library.InitParser3()(ServerText(server).c_str(), "", "R1", "3", buffer.data()), 0);
    const JsonValue line = OnlyLine();
    EXPECT_EQ(Text(line.Get("failure")), "解析SOAP XML错误.");
    EXPECT_EQ(Text(line.Get("reason")), "bad envelope");
    // Null, because the message is the library's own and holds no text from the server.
    EXPECT_TRUE(line.Get("server_text_units").IsNull());
    const JsonValue& call = line.Get("calls").items.at(0);
    EXPECT_EQ(Number(call.Get("received")), kept);
    EXPECT_EQ(Text(call.Get("framing")), "length");
    EXPECT_EQ(Number(call.Get("status")), 200);
}

TEST_F(CallLogTest, TheXidExportsGiveCodeLengthAndTimeOnly) {
    const std::string xml = "<a><b xid=\"k\">v</b></a>";
    HostBuffer buffer;
    // No element has this xid, hence 103; the second call finds its element and gives 1. Both
    // calls are made on one thread, so the lines stand in this order.
    ASSERT_EQ(library.GetXidData()(xml.c_str(), "missing", buffer.data()), 103);
    ASSERT_EQ(library.GetXidData2()(xml.c_str(), "k", buffer.data()), 1);
    const std::vector<std::string> lines = Lines(LogText());
    ASSERT_EQ(lines.size(), 2u);
    const char* exports[] = {"GetXidData", "GetXidData2"};
    const double codes[] = {103, 1};
    for (std::size_t i = 0; i < 2; ++i) {
        // A line that does not parse becomes an empty value, which then fails the comparison of
        // keys with the line itself in the message.
        const JsonValue line = ParseJson(lines[i]).value_or(JsonValue());
        EXPECT_EQ(Keys(line), kXidKeys) << lines[i];
        ExpectCommonValues(line);
        EXPECT_EQ(Text(line.Get("export")), exports[i]);
        EXPECT_EQ(Number(line.Get("xml_bytes")), xml.size());
        EXPECT_EQ(Number(line.Get("code")), codes[i]);
    }
}

// The document, the parameter values and the xid with its value appear nowhere in the log,
// in any of the forms they travel in, and neither does any markup.
TEST_F(CallLogTest, NoContentsReachTheLog) {
    const std::string document =
        "<root><intime>2026-12-01</intime><note xid=\"XIDK4471\">VAL9923</note>"
        "<text>DOC5810 病历</text></root>";
    ScriptedServer server(Answer(Reply(document)));
    const std::string endpoint = ServerText(server);
    HostBuffer buffer;
    // The record types lead to different web-service calls, some to several in a row, so more than
    // one path through the library has its chance to log contents.
    for (const char* type : {"0", "6", "50", "60", "2"}) {
        ASSERT_EQ(
            library.InitParser2()(endpoint.c_str(), "PAT8841", "RES3377", type, buffer.data()), 1)
            << type;
    }
    ASSERT_EQ(library.InitParser()(endpoint.c_str(), "RES3377", "2", buffer.data()), 1);
    ASSERT_EQ(library.InitParser3()(endpoint.c_str(), "UNUSED6612", "RES3377", "1", buffer.data()),
              1);
    // The xid exports are given GBK text, so the log has to be searched for the Chinese word in
    // both encodings.
    const std::string gbkDocument = Gbk(u"<a><note xid=\"XIDK4471\">VAL9923 病历</note></a>");
    ASSERT_EQ(library.GetXidData()(gbkDocument.c_str(), "XIDK4471", buffer.data()), 1);
    ASSERT_EQ(library.GetXidData2()(gbkDocument.c_str(), "XIDK4471", buffer.data()), 1);

    const std::string log = LogText();
    // Five record types, InitParser, InitParser3 and the two xid exports make nine lines, which
    // proves that each call was logged before the log is searched.
    EXPECT_EQ(Lines(log).size(), 9u);
    // The markers are made up so that a hit points to its source. A single "<" would give away any
    // markup, and "Envelope" a logged request or reply.
    for (const std::string& secret :
         {std::string("PAT8841"), std::string("RES3377"), std::string("UNUSED6612"),
          std::string("XIDK4471"), std::string("VAL9923"), std::string("DOC5810"),
          std::string("2026-12-01"), std::string("病历"), Gbk(u"病历"), std::string("<"),
          std::string("Envelope"), std::string("bstr")}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret << " in\n" << log;
    }
}

// In the thread suite, so it runs under ThreadSanitizer as well.
TEST(ExportThreads, EightThreadsLogWholeLinesOnly) {
    // Without the fixture the library, the log directory and the environment are set up by hand,
    // so that the test can belong to the ExportThreads suite.
    HostLibrary library;
    unsetenv("SOAPCLIENT_STANDBY_SERVER");
    TemporaryDirectory directory;
    const std::string logPath = directory.path() + "/calls.log";
    // Set before the first thread starts and put back after the last has ended: changing the
    // environment while other threads read it would be a data race.
    ScopedEnvironment logSetting("SOAPCLIENT_LOG", logPath);
    ScriptedServer server(Answer(Reply("<doc/>")));
    const std::string endpoint = ServerText(server);
    constexpr int kThreads = 8;
    constexpr int kRounds = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // One buffer per thread. The library, the server and the log file are what the threads
            // share.
            HostBuffer buffer;
            for (int round = 0; round < kRounds; ++round) {
                // A thread fetches in every fourth round, 10 times out of 40, shifted by its
                // number: thread 1 in rounds 1, 5, 9 and so on. Slow network calls and quick text
                // searches thus overlap and write to the log at the same time.
                if (round % 4 == t % 4) {
                    library.InitParser()(endpoint.c_str(), "R1", "2", buffer.data());
                } else {
                    library.GetXidData()("<a xid=\"k\">v</a>", "k", buffer.data());
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const std::vector<std::string> lines = Lines(ReadFile(logPath));
    // 8 threads x 40 rounds make 320 lines; a smaller number means that lines were lost or run
    // together.
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kRounds));
    std::size_t fetches = 0;
    for (const std::string& line : lines) {
        // Two lines written into each other would not parse as JSON, which makes parsing the test
        // for whole lines.
        std::optional<JsonValue> parsed = ParseJson(line);
        ASSERT_TRUE(parsed) << "not a whole line: " << line;
        const std::string name = parsed->Get("export").text;
        EXPECT_TRUE(name == "InitParser" || name == "GetXidData") << line;
        EXPECT_EQ(parsed->Get("code").number, 1) << line;
        // The comparison adds 1 for a fetch and 0 otherwise; the sum must reach 8 x 40 / 4 = 80.
        fetches += name == "InitParser";
    }
    EXPECT_EQ(fetches, static_cast<std::size_t>(kThreads * kRounds / 4));
}

// The export and its record type or template number, as a line names them.
std::string ExportOfLine(const JsonValue& line) {
    // Gives "InitParser2 50" for a lab report and plain "GetXidData" for a line with neither
    // argument. These names must match ThreadCase::line letter for letter.
    std::string name = line.Get("export").text;
    for (const char* argument : {"record_type", "template"}) {
        if (line.Get(argument).type == JsonValue::Type::String) {
            name += " " + line.Get(argument).text;
        }
    }
    return name;
}

// Keeps the order of the calls, since the comparison is for the same methods in the same sequence.
// For a GetXidData line the list must come out empty.
std::vector<std::string> MethodsOfLine(const JsonValue& line) {
    std::vector<std::string> methods;
    for (const JsonValue& call : line.Get("calls").items) {
        methods.push_back(call.Get("method").text);
    }
    return methods;
}

// In the thread suite, so it runs under ThreadSanitizer as well. Each export here makes its own
// sequence of web-service calls, so a call recorded into another thread's line, or lost, shows.
TEST(ExportThreads, SixteenThreadsEachLineListsTheCallsOfItsOwnExport) {
    HostLibrary library;
    unsetenv("SOAPCLIENT_STANDBY_SERVER");
    TemporaryDirectory directory;
    const std::string logPath = directory.path() + "/calls.log";
    ScopedEnvironment logSetting("SOAPCLIENT_LOG", logPath);
    ScriptedServer server(Answer(Reply("<root><intime>2026-12-01</intime></root>")));
    const std::string serverText = ServerText(server);
    // What one kind of call must leave in the log: the name ExportOfLine builds and the methods in
    // order, beside the call that causes them.
    struct ThreadCase {
        std::string line;
        std::vector<std::string> methods;
        std::function<std::int32_t(char*)> call;
    };
    // Points into serverText, and the lambdas below refer to it, so both must live until the
    // threads are joined.
    const char* const endpoint = serverText.c_str();
    // Type 0 makes three calls and type 6 the last two of these, so a GetXml gone astray would
    // make one line look like neither.
    const ThreadCase cases[] = {
        {"InitParser 2",
         {"GetXml"},
         [&](char* buffer) { return library.InitParser()(endpoint, "R1", "2", buffer); }},
        {"InitParser2 0",
         {"GetXml", "GetEntireRecord", "GetDayRecord"},
         [&](char* buffer) { return library.InitParser2()(endpoint, "P1", "R1", "0", buffer); }},
        {"InitParser2 6",
         {"GetEntireRecord", "GetDayRecord"},
         [&](char* buffer) { return library.InitParser2()(endpoint, "P1", "R1", "6", buffer); }},
        {"InitParser2 50",
         {"GetLisReport"},
         [&](char* buffer) { return library.InitParser2()(endpoint, "P1", "R1", "50", buffer); }},
        {"InitParser3 3",
         {"GetTemplateXml"},
         [&](char* buffer) { return library.InitParser3()(endpoint, "", "R1", "3", buffer); }},
        {"GetXidData",
         {},
         [&](char* buffer) { return library.GetXidData()("<a xid=\"k\">v</a>", "k", buffer); }},
    };
    constexpr int kThreads = 16;
    constexpr int kRounds = 18;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            HostBuffer buffer;
            for (int round = 0; round < kRounds; ++round) {
                // Neighbouring threads run different exports in the same round. In 18 rounds a
                // thread goes through the six cases three times, wherever it starts.
                const ThreadCase& c = cases[(t + round) % std::size(cases)];
                EXPECT_EQ(c.call(buffer.data()), 1) << c.line;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const std::vector<std::string> lines = Lines(ReadFile(logPath));
    // 16 x 18 = 288 lines.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kRounds));
    std::map<std::string, int> seen;
    for (const std::string& text : lines) {
        std::optional<JsonValue> line = ParseJson(text);
        ASSERT_TRUE(line) << "not a whole line: " << text;
        const std::string name = ExportOfLine(*line);
        const auto c = std::find_if(std::begin(cases), std::end(cases),
                                    [&](const ThreadCase& known) { return known.line == name; });
        // Fatal, because c is dereferenced next; a name that is not in the table would leave it at
        // the end of the array.
        ASSERT_NE(c, std::end(cases)) << text;
        EXPECT_EQ(MethodsOfLine(*line), c->methods) << text;
        ++seen[name];
    }
    // Every export ran as often as the threads called it: 16 x 18 calls spread evenly.
    for (const ThreadCase& c : cases) {
        // 288 calls over 6 cases make 48 each. This holds only while kRounds is a multiple of the
        // number of cases, so adding a case means changing kRounds as well.
        EXPECT_EQ(seen[c.line], kThreads * kRounds / static_cast<int>(std::size(cases))) << c.line;
    }
}

TEST_F(CallLogTest, TheFileIsMadeForItsOwnerAlone) {
    // With an empty umask the mode on the file is exactly the one the library asked for; a strict
    // umask could hide a mode that is too wide. The old value is put back right after the call.
    const mode_t previous = ::umask(0);
    HostBuffer buffer;
    library.GetXidData()("<a xid=\"k\">v</a>", "k", buffer.data());
    ::umask(previous);
    struct stat status {};
    ASSERT_EQ(::stat(logPath.c_str(), &status), 0);
    // The mask leaves out the file type, which st_mode holds as well.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(CallLogTest, DashWritesTheLinesToStandardError) {
    // Replaces the fixture's log path until the end of this test and then puts it back.
    ScopedEnvironment toStandardError("SOAPCLIENT_LOG", "-");
    HostBuffer buffer;
    ::testing::internal::CaptureStderr();
    library.GetXidData()("<a xid=\"k\">v</a>", "k", buffer.data());
    // The capture redirects the process's file descriptor 2, so it also catches what the library
    // writes there without going through this program's std::cerr.
    const std::string written = ::testing::internal::GetCapturedStderr();
    const std::vector<std::string> lines = Lines(written);
    ASSERT_EQ(lines.size(), 1u) << written;
    EXPECT_EQ(ParseJson(lines[0]).value_or(JsonValue()).Get("export").text, "GetXidData");
}

// One export call as a host makes it, into a fresh buffer: its code and every byte of the
// buffer afterwards.
struct Outcome {
    // Code and buffer are compared together, so a call that returns the same code but writes other
    // bytes counts as changed.
    int32_t code;
    std::string bytes;
    bool operator==(const Outcome& other) const {
        return code == other.code && bytes == other.bytes;
    }
};

TEST_F(CallLogTest, ALogThatCannotBeWrittenChangesNoResult) {
    // One server gives a good document and the other a fault, so the table below covers successes,
    // failures with a reply and, with the closed endpoint, failures without one.
    ScriptedServer server(Answer(Reply("<root><intime>2026-12-01</intime>记录</root>")));
    ScriptedServer fault(Answer(HttpResponse(SoapFault("soap:Client", "未找到"), 500)));
    const std::string good = ServerText(server);
    const std::string bad = ServerText(fault);
    const std::string down = NobodyListens();
    const std::string xml = Gbk(u"<a><b xid=\"k\">值</b><c xid=\"s\"/></a>");
    using Call = std::function<int32_t(char*)>;
    // The lambdas hold references to the strings above, which live as long as the table. The name
    // is there only for the failure message.
    const std::pair<const char*, Call> calls[] = {
        {"InitParser", [&](char* b) { return library.InitParser()(good.c_str(), "R1", "2", b); }},
        {"InitParser down",
         [&](char* b) { return library.InitParser()(down.c_str(), "R1", "2", b); }},
        {"InitParser2 chart",
         [&](char* b) { return library.InitParser2()(good.c_str(), "P1", "R1", "6", b); }},
        {"InitParser2 composite",
         [&](char* b) { return library.InitParser2()(good.c_str(), "P1", "R1", "0", b); }},
        {"InitParser2 fault",
         [&](char* b) { return library.InitParser2()(bad.c_str(), "P1", "R1", "50", b); }},
        {"InitParser2 no endpoint",
         [&](char* b) { return library.InitParser2()("", "P1", "R1", "2", b); }},
        {"InitParser3",
         [&](char* b) { return library.InitParser3()(good.c_str(), "", "R1", "1", b); }},
        {"InitParser3 down",
         [&](char* b) { return library.InitParser3()(down.c_str(), "", "R1", "1", b); }},
        {"GetXidData", [&](char* b) { return library.GetXidData()(xml.c_str(), "k", b); }},
        {"GetXidData self-closing",
         [&](char* b) { return library.GetXidData()(xml.c_str(), "s", b); }},
        {"GetXidData2", [&](char* b) { return library.GetXidData2()(xml.c_str(), "k", b); }},
        {"GetXidData2 no document",
         [&](char* b) { return library.GetXidData2()("not xml", "k", b); }},
    };
    const auto run = [](const Call& call) {
        HostBuffer buffer;
        const int32_t code = call(buffer.data());
        // The length is given, so the copy does not stop at the terminating zero: a stray write
        // behind the result is compared too. HostBuffer must hold at least these 64 KiB.
        return Outcome{code, std::string(buffer.data(), 64 * 1024)};
    };
    // The link's target is not created, so this is a dangling link.
    const std::string link = directory.path() + "/link";
    ASSERT_EQ(::symlink((directory.path() + "/target").c_str(), link.c_str()), 0);
    // Different ways for a path to be unfit: a folder that does not exist, a directory, a name
    // under /proc where no file can be made, a symbolic link, and a device, which can be opened
    // but is no regular file.
    const std::string unwritable[] = {directory.path() + "/no/such/folder/calls.log",
                                      directory.path(), "/proc/self/no-such-file", link,
                                      "/dev/null"};
    for (const auto& [name, call] : calls) {
        // Gives the run to compare with: no log at all, not even the fixture's. Each setting in
        // the inner loop is undone at the end of its round.
        unsetenv("SOAPCLIENT_LOG");
        const Outcome without = run(call);
        for (const std::string& path : unwritable) {
            ScopedEnvironment setting("SOAPCLIENT_LOG", path);
            EXPECT_TRUE(run(call) == without) << name << " with the log at " << path;
        }
    }
}

// The path comes from the environment; whatever is planted there, the library neither waits
// on it nor writes anywhere else: a FIFO without a reader fails at once (the call is released
// by opening the FIFO should it wait), a symbolic link is not followed (its target stays as it
// was, a dangling one's is not made), and only a regular file gets the line.
TEST_F(CallLogTest, ThePathIsNeitherWaitedOnNorFollowed) {
    // The FIFO and the links lie in the test's own directory and are removed with it.
    const std::string fifo = directory.path() + "/fifo";
    const std::string target = directory.path() + "/target";
    const std::string link = directory.path() + "/link";
    const std::string dangling = directory.path() + "/dangling";
    const std::string missing = directory.path() + "/missing";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before the library is called.
    std::ofstream(target) << "kept\n";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(::symlink(missing.c_str(), dangling.c_str()), 0);
    const std::string xml = "<a xid=\"k\">v</a>";
    for (const std::string& path : {fifo, link, dangling}) {
        ScopedEnvironment setting("SOAPCLIENT_LOG", path);
        // The export runs on a thread of its own, so that a call that hangs can be noticed after
        // ten seconds and does not stop the whole test program.
        auto call = std::async(std::launch::async, [&] {
            HostBuffer buffer;
            return library.GetXidData()(xml.c_str(), "k", buffer.data());
        });
        if (call.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the export waits on " << path;
            // A writer waiting to open a FIFO goes on as soon as there is a reader; O_NONBLOCK
            // lets this side open it without waiting in turn. The reader stays open until the call
            // is over, since the future's destructor would otherwise wait for it without end.
            const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
            call.wait();
            ::close(reader);
        }
        // The search must still succeed: the log's trouble with the path does not reach the
        // export's return code.
        EXPECT_EQ(call.get(), 1) << path;
    }
    // Checked after all three paths, so neither the link nor anything else may have added a line
    // to the target.
    EXPECT_EQ(ReadFile(target), "kept\n");
    EXPECT_NE(::access(missing.c_str(), F_OK), 0) << "the dangling link's target was made";
    struct stat status {};
    // lstat looks at the link itself, where stat would follow it: the link must not have been
    // replaced by a regular log file of the same name.
    ASSERT_EQ(::lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
}

}  // namespace
}  // namespace emrclient::testing
