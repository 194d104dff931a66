// SPDX-License-Identifier: Apache-2.0
// --verbose on record, xml and template: the call's log line shown on standard error in a
// readable form, with the built library against the scripted loopback server; the user's own
// call log still gets the line, and without --verbose nothing is shown.
#include <gtest/gtest.h>

#include "cli/cli_process.h"
#include "json_value.h"
#include "support/closed_endpoint.h"
#include "support/scripted_replies.h"
#include "support/scripted_server.h"
#include "support/test_certificates.h"

namespace emrclient::testing {
namespace {

// The HOST:PORT form that --server takes. The port is asked of the running server, so it must
// already be up.
std::string Endpoint(const ScriptedServer& server) {
    return server.address() + ":" + std::to_string(server.port());
}

// Each part in order in text; the first one missing is named.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& parts) {
    // The search goes on behind the last match, so a part listed twice, such as "refused", must
    // occur twice. ASSERT_NE leaves only this helper; the calling test carries on after a miss.
    std::size_t at = 0;
    for (const std::string& part : parts) {
        const std::size_t found = text.find(part, at);
        ASSERT_NE(found, std::string::npos) << "missing in order: " << part << "\n" << text;
        at = found + part.size();
    }
}

TEST(Verbose, EachFetchCommandShowsItsCallOnStandardError) {
    // The reply is kept in a variable because its full size, headers included, is what the call's
    // line must give as received.
    const std::string reply = HttpResponse(SoapResponse("R", "<doc/>"));
    ScriptedServer server(Answer(reply));
    const std::string port = std::to_string(server.port());
    struct Case {
        std::vector<std::string> args;
        std::string head;
        std::string method;
    };
    // The head shows the record type or template number itself but only the lengths of the ids:
    // P123 gives 4 bytes and R1 gives 2.
    const Case cases[] = {
        {{"xml", "--residence", "R1", "--type", "2"},
         "emrclient: InitParser: record type \"2\", residence number 2 bytes\n",
         "GetXml"},
        {{"record", "--patient", "P123", "--residence", "R1", "--type", "50"},
         "emrclient: InitParser2: record type \"50\", patient id 4 bytes, residence number 2 "
         "bytes\n",
         "GetLisReport"},
        {{"template", "--residence", "R1", "--template", "7"},
         "emrclient: InitParser3: template \"7\", residence number 2 bytes\n",
         "GetTemplateXml"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(),
                    {"--server", Endpoint(server), "--verbose", "--library", RealLibraryPath()});
        const CliResult result = RunCli(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "<doc/>");
        // The parts leave gaps where times and other changing text stand. "6 bytes" is the length
        // of <doc/>, the document that also goes to standard output.
        ExpectInOrder(result.err, {c.head, "  " + c.method + " ", "    connect 127.0.0.1:" + port,
                                   "connected", "sent ",
                                   " bytes, received " + std::to_string(reply.size()) +
                                       " bytes (length), status 200, first byte after ",
                                   "  result 1, 6 bytes, ", " in all\n"});
    }
}

TEST(Verbose, AFailoverAndItsFailureTextAreShownBeforeTheReport) {
    const std::string down = ClosedEndpoint();
    // The standby is named without a port. The UTF-8 locale is set because the expected failure
    // text below is Chinese written as UTF-8.
    const CliResult result =
        RunCli({"xml", "--server", down, "--residence", "R1", "--type", "2", "--verbose",
                "--library", RealLibraryPath()},
               "", {{"SOAPCLIENT_STANDBY_SERVER", "127.0.0.1"}, {"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(result.status, 1);
    ExpectInOrder(
        result.err,
        {"    connect " + down, "refused",
         "    connect 127.0.0.1:" + down.substr(down.find(':') + 1) + " (standby)", "refused",
         "  result 0, failed: 链接WebService服务器错误., ",
         "emrclient: request failed (InitParser gives no reason); the call log above shows "
         "how it ended\n"});
}

// A fault's text is the server's: the call's line says how long it was and that the call log
// does not keep it, and the failure text the record command reports shows it whole.
TEST(Verbose, AFaultsTextIsShownFromTheBufferNotFromTheLog) {
    // The server's text is the fault code and the fault string joined without a separator:
    // soap:Client has 11 characters and "PATID7731 missing" has 17, which makes the 28 expected
    // below.
    ScriptedServer server(Answer(HttpResponse(SoapFault("soap:Client", "PATID7731 missing"), 500)));
    const CliResult result =
        RunCli({"record", "--server", Endpoint(server), "--patient", "P1", "--residence", "R1",
                "--type", "50", "--verbose", "--library", RealLibraryPath()},
               "", {{"LC_ALL", "C.UTF-8"}});
    EXPECT_EQ(result.status, 1);
    ExpectInOrder(result.err, {"status 500",
                               "  result 0, failed: WebService函数调用返回错误: [28 "
                               "characters of the server's text, shown below and not "
                               "kept in the call log], ",
                               "soap:ClientPATID7731 missing"});
}

TEST(Verbose, TheUsersLogKeepsItsLineAndNothingShowsWithoutVerbose) {
    ScriptedServer server(Answer(HttpResponse(SoapResponse("R", "<doc/>"))));
    TempFile log;
    const std::vector<std::string> args = {"xml",         "--server",  Endpoint(server),
                                           "--residence", "R1",        "--type",
                                           "2",           "--library", RealLibraryPath()};
    std::vector<std::string> verbose = args;
    verbose.push_back("--verbose");
    // The plain run comes first and the verbose one second, both with the same log file, so the
    // second line is the one written under --verbose.
    for (const auto& run : {args, verbose}) {
        const CliResult result = RunCli(run, "", {{"SOAPCLIENT_LOG", log.path()}});
        EXPECT_EQ(result.status, 0) << result.err;
        // The number of arguments tells the runs apart: standard error must be empty for the plain
        // run and must not be empty for the verbose one.
        EXPECT_EQ(result.err.empty(), run.size() == args.size()) << result.err;
    }
    const std::string lines = log.Read();
    ASSERT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
    // Everything behind the first line end is the verbose run's line; parsing it shows that the
    // user's log gets the JSON form and not the readable one.
    const std::string second = lines.substr(lines.find('\n') + 1);
    std::optional<cli::JsonValue> line = cli::ParseJson(second);
    ASSERT_TRUE(line) << second;
    EXPECT_EQ(line->Get("export").text, "InitParser");
}

// Over TLS the connect line says what was agreed and how long the handshake took. A composite
// record makes two calls to the server: the second resumes the first one's session. A refused
// server's attempt gives the reason and the handshake's time.
TEST(Verbose, AConnectOverTlsShowsItsHandshakeAndWhetherItResumed) {
    const TestPki& pki = TestPki::Get();
    ScriptedServer::Options options;
    options.tls = ServerSetupFor(pki.good);
    ScriptedServer server(Answer(HttpResponse(SoapResponse("R", "<doc/>"))), options);
    TempFile ca;
    pki.WriteCaFile(ca.path());
    const std::string connect = "    connect 127.0.0.1:" + std::to_string(server.port());
    struct Case {
        const char* name;
        Environment environment;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"trusted",
         {{"SOAPCLIENT_TLS_CA_FILE", ca.path()}},
         {"  GetXml ", connect, " connected ", " ms, TLSv1.", ", new session, ", " ms handshake\n",
          connect, " connected ", " ms, TLSv1.", ", resumed, ", " ms handshake\n"}},
        {"untrusted", {}, {"  GetXml ", connect, " untrusted issuer ", " ms, ", " ms handshake\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult result =
            RunCli({"record", "--server", "https://127.0.0.1:" + std::to_string(server.port()),
                    "--patient", "P1", "--residence", "R1", "--type", "0", "--verbose", "--library",
                    RealLibraryPath()},
                   "", c.environment);
        ExpectInOrder(result.err, c.parts);
    }
}

}  // namespace
}  // namespace emrclient::testing
