// SPDX-License-Identifier: Apache-2.0
// emrclient.exe under Wine, run as a user runs it: it finds emrclient.dll beside itself, loads
// it with LoadLibrary and calls its exports; check probes with Winsock; the result buffer's
// guard works with Windows' page protection; texts follow the ANSI code page (936 under
// LC_ALL=zh_CN.UTF-8) and the console's. Standard output and error are pipes here, so what the
// program writes is the library's bytes, byte for byte.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/cli_process.h"
#include "json_value.h"
#include "support/closed_endpoint.h"
#include "support/scripted_replies.h"
#include "support/scripted_server.h"

namespace emrclient::testing {
namespace {

const std::string kLisPacs = "POST /wsORDO/wsORDO.dll?Handler=LisPacsService HTTP/1.1";
// "链接WebService服务器错误." in code page 936, as the DLL gives it.
const std::string kConnectFailedGbk =
    "\xC1\xB4\xBD\xD3WebService\xB7\xFE\xCE\xF1\xC6\xF7\xB4\xED\xCE\xF3.";

// Wine's ANSI code page comes from the locale in its environment: zh_CN.UTF-8 gives 936.
Environment WineEnvironment(const std::string& locale = "zh_CN.UTF-8") {
    return {{"WINEPREFIX", EMRCLIENT_WINEPREFIX},
            {"WINEDEBUG", "-all"},
            {"WINEDLLOVERRIDES", "mscoree,mshtml="},
            {"LC_ALL", locale}};
}

// No --library: the program takes the DLL beside it, as it does from the zip.
CliResult RunExe(std::vector<std::string> args, const std::string& input = "",
                 const Environment& environment = WineEnvironment()) {
    args.insert(args.begin(), EMRCLIENT_WINDOWS_CLI);
    return RunCli(args, input, environment, EMRCLIENT_WINE);
}

std::string ServerText(const ScriptedServer& server) {
    return server.address() + ":" + std::to_string(server.port());
}

TEST(WineCli, VersionShowsTheDllBesideItAndItsFileVersion) {
    const CliResult result = RunExe({"--version"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out.rfind("emrclient " EMRCLIENT_PROJECT_VERSION "\nlibrary: ", 0), 0u)
        << result.out;
    // Wine shows the Linux file through its drive Z:.
    EXPECT_NE(result.out.find("\\emrclient.dll\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\nlibrary file version: " EMRCLIENT_PROJECT_VERSION
                              "." EMRCLIENT_BUILD_NUMBER "\n"),
              std::string::npos)
        << result.out;
}

TEST(WineCli, ADllThatCannotBeLoadedIsReported) {
    const CliResult result = RunExe({"--library", "C:\\no\\such\\emrclient.dll", "--version"});
    EXPECT_EQ(result.status, 4);
    EXPECT_EQ(result.out, "emrclient " EMRCLIENT_PROJECT_VERSION "\n");
    EXPECT_EQ(
        result.err.rfind("emrclient: cannot load the library C:\\no\\such\\emrclient.dll: ", 0), 0u)
        << result.err;
}

TEST(WineCli, CheckReportsAClosedPortAsRefused) {
    const std::string endpoint = ClosedEndpoint();
    const CliResult text = RunExe({"check", "--server", endpoint});
    EXPECT_EQ(text.status, 10) << text.err;
    EXPECT_NE(text.out.find("refused"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\ncheck: neither the endpoint nor a standby server serves every "
                            "record service\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("code page 936"), std::string::npos) << text.out;

    const CliResult json = RunExe({"check", "--server", endpoint, "--json"});
    EXPECT_EQ(json.status, 10) << json.err;
    std::optional<cli::JsonValue> report = cli::ParseJson(json.out);
    ASSERT_TRUE(report) << json.out;
    const cli::JsonValue& server = report->Get("servers").items.at(0);
    EXPECT_TRUE(server.Get("resolved").boolean);
    EXPECT_EQ(server.Get("address").text, "127.0.0.1");
    EXPECT_FALSE(server.Get("connected").boolean);
    EXPECT_EQ(server.Get("connect_error").text, "refused");
    EXPECT_TRUE(report->Get("served_by").IsNull());
}

// Each record service's description is asked for on a connection of its own; the status
// lines decide.
TEST(WineCli, CheckJudgesTheStatusLines) {
    struct Case {
        const char* statusLine;
        int status;
        bool served;
    };
    for (const Case& c :
         {Case{"HTTP/1.1 200 OK", 0, true}, Case{"HTTP/1.1 500 Internal Server Error", 10, false},
          Case{"SSH-2.0-OpenSSH", 10, false}}) {
        ScriptedServer server(
            AnswerThenClose(std::string(c.statusLine) + "\r\nContent-Length: 0\r\n\r\n"));
        const CliResult result = RunExe({"check", "--server", ServerText(server), "--json"});
        EXPECT_EQ(result.status, c.status) << c.statusLine << result.err;
        std::optional<cli::JsonValue> report = cli::ParseJson(result.out);
        ASSERT_TRUE(report) << result.out;
        const cli::JsonValue& probe = report->Get("servers").items.at(0);
        EXPECT_TRUE(probe.Get("connected").boolean) << c.statusLine;
        ASSERT_EQ(probe.Get("services").items.size(), 3u) << c.statusLine;
        for (const cli::JsonValue& service : probe.Get("services").items) {
            EXPECT_EQ(service.Get("served").boolean, c.served) << c.statusLine;
        }
        // The first connection is the connect step's; then one GET per service.
        ASSERT_TRUE(server.WaitForRequests(4, std::chrono::seconds(5)));
        const std::string get = server.Requests().at(1);
        EXPECT_EQ(
            get.rfind("GET /wsORDO/wsORDO.dll?Handler=BaseEMRService&wsdl HTTP/1.1\r\nHost: " +
                          ServerText(server) + "\r\n",
                      0),
            0u)
            << get;
    }
}

TEST(WineCli, RecordGivesTheDllsBytesUnchanged) {
    ScriptedServer server(Answer(HttpResponse(SoapResponse("R", "<report>\xE9\x94\x99</report>"))));
    const CliResult result = RunExe({"record", "--server", ServerText(server), "--patient", "P1",
                                     "--residence", "R1", "--type", "50"});
    EXPECT_EQ(result.status, 0) << result.err;
    // 错 in code page 936, written to the pipe as the DLL gave it.
    EXPECT_EQ(result.out, "<report>\xB4\xED</report>");
    EXPECT_EQ(result.err, "");
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& request = requests.front();
    EXPECT_EQ(request.substr(0, request.find("\r\n")), kLisPacs);
    EXPECT_NE(request.find("<GetLisReport xmlns=\"urn:wsORDO\"><bstrEventNo>R1</bstrEventNo>"
                           "<bstrPatientID>P1</bstrPatientID></GetLisReport>"),
              std::string::npos)
        << request;
}

TEST(WineCli, RecordConvertsForUtf8AndShowsItsCall) {
    ScriptedServer server(Answer(HttpResponse(SoapResponse("R", "<report>\xE9\x94\x99</report>"))));
    const CliResult result =
        RunExe({"--utf8", "record", "--server", ServerText(server), "--patient", "P1",
                "--residence", "R1", "--type", "50", "--verbose"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "<report>错</report>");
    // The call log line the DLL wrote into the program's file, read back and shown.
    EXPECT_EQ(result.err.rfind("emrclient: InitParser2: record type \"50\", patient id 2 bytes, "
                               "residence number 2 bytes\n",
                               0),
              0u)
        << result.err;
    EXPECT_NE(result.err.find("    connect " + ServerText(server)), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("  result 1, "), std::string::npos) << result.err;
}

// The failure text is the DLL's, in the ANSI code page on a pipe; --utf8 makes it UTF-8.
// The Windows parts of reading what the user gave: a server that never answers ends within the
// receive time-out the DLL reads from the process environment block, with the call's lines; a
// record type the DLL would misread is refused; check tries the call log as the DLL opens it.
TEST(WineCli, TimeOutTypeAndLogAreReadAsOnLinux) {
    ScriptedServer server(NeverAnswer());
    Environment environment = WineEnvironment();
    environment["SOAPCLIENT_RECEIVE_TIMEOUT"] = "0.5";
    const CliResult waited = RunExe({"--utf8", "xml", "--server", "http://" + ServerText(server),
                                     "--residence", "R1", "--type", "2", "--verbose"},
                                    "", environment);
    EXPECT_EQ(waited.status, 1) << waited.err;
    EXPECT_NE(waited.err.find("    receive timed out: no whole reply within 0.5 s"),
              std::string::npos)
        << waited.err;

    const CliResult type =
        RunExe({"xml", "--server", ServerText(server), "--residence", "R1", "--type", "6x"});
    EXPECT_EQ(type.status, 2);
    EXPECT_EQ(type.err.rfind("emrclient: option --type takes a decimal number", 0), 0u) << type.err;

    environment = WineEnvironment();
    environment["SOAPCLIENT_LOG"] = "C:\\no\\such\\folder\\calls.log";
    const CliResult check = RunExe({"check", "--server", ClosedEndpoint()}, "", environment);
    EXPECT_EQ(check.status, 10);
    EXPECT_NE(check.out.find("(set; cannot be opened for appending: "), std::string::npos)
        << check.out;
}

TEST(WineCli, RecordAgainstAClosedPortFails) {
    const std::string endpoint = ClosedEndpoint();
    const std::vector<std::string> record = {"record", "--server", endpoint,      "--patient", "P1",
                                             "--type", "50",       "--residence", "R1"};
    const CliResult ansi = RunExe(record);
    EXPECT_EQ(ansi.status, 1);
    EXPECT_EQ(ansi.out, "");
    EXPECT_EQ(ansi.err, "emrclient: request failed: " + kConnectFailedGbk + "\n");

    std::vector<std::string> utf8 = record;
    utf8.insert(utf8.begin(), "--utf8");
    const CliResult converted = RunExe(utf8);
    EXPECT_EQ(converted.status, 1);
    EXPECT_EQ(converted.err, "emrclient: request failed: 链接WebService服务器错误.\n");
}

// A result larger than the buffer: one that ends inside the guard region changes a marker
// byte; one far larger runs into the inaccessible page, where the exception handler ends the
// program with the same report.
TEST(WineCli, AnOverflowingResultIsReported) {
    for (std::size_t size : {std::size_t{100}, std::size_t{64 * 1024}}) {
        ScriptedServer server(Answer(
            HttpResponse(SoapResponse("R", "<report>" + std::string(size, 'x') + "</report>"))));
        const CliResult result =
            RunExe({"record", "--server", ServerText(server), "--patient", "P", "--residence", "R",
                    "--type", "50", "--buffer-size", "64"});
        EXPECT_EQ(result.status, 7) << size << result.err;
        EXPECT_EQ(result.out, "") << size;
        EXPECT_EQ(result.err,
                  "emrclient: InitParser2 wrote more than the 64-byte buffer holds "
                  "(overflow); raise --buffer-size\n")
            << size;
    }
}

TEST(WineCli, XidReadsStandardInputByteForByte) {
    // CR LF and 0x1A are data: standard input is read in binary mode.
    const CliResult result = RunExe({"xid", "5"}, "<a xid=\"5\">\xB4\xED\r\n\x1A</a>");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "\xB4\xED\r\n\x1A\n");
    const CliResult missing = RunExe({"xid", "6"}, "<a xid=\"5\">v</a>");
    EXPECT_EQ(missing.status, 103);
    EXPECT_EQ(missing.err, "emrclient: no element carries the xid\n");
}

std::string SampleServicePort() {
    std::ifstream file(SAMPLE_SERVICE_PORT_FILE);
    std::string port;
    file >> port;
    return port;
}

TEST(WineCliSampleService, TheEndpointServesEveryRecordService) {
    const CliResult result =
        RunExe({"check", "--server", "127.0.0.1:" + SampleServicePort(), "--json"});
    EXPECT_EQ(result.status, 0) << result.err;
    std::optional<cli::JsonValue> report = cli::ParseJson(result.out);
    ASSERT_TRUE(report) << result.out;
    EXPECT_EQ(report->Get("served_by").text, "endpoint");
    for (const cli::JsonValue& service : report->Get("servers").items.at(0).Get("services").items) {
        EXPECT_TRUE(service.Get("served").boolean) << service.Get("target").text;
        EXPECT_EQ(service.Get("status").number, 200) << service.Get("target").text;
    }
    const CliResult text = RunExe({"check", "--server", "127.0.0.1:" + SampleServicePort()});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("\ncheck: the endpoint (127.0.0.1) serves every record service\n"),
              std::string::npos)
        << text.out;
}

}  // namespace
}  // namespace emrclient::testing
