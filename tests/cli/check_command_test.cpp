// SPDX-License-Identifier: Apache-2.0
// emrclient check against the scripted loopback server: a server that serves every record
// service, a closed port, an endpoint that is down with a standby server that answers, and a
// server that answers but not with the descriptions; the settings block and --json.
#include <gtest/gtest.h>

#include "cli/cli_process.h"
#include "json_value.h"
#include "support/closed_endpoint.h"
#include "support/scripted_server.h"

namespace emrclient::testing {
namespace {

// The request lines in the order the check must send them; the test compares them by position, so
// a new or reordered service has to change here too.
const char* const kTargets[] = {
    "GET /wsORDO/wsORDO.dll?Handler=BaseEMRService&wsdl HTTP/1.1",
    "GET /wsORDO/wsORDO.dll?Handler=wstemperatureService&wsdl HTTP/1.1",
    "GET /wsORDO/wsORDO.dll?Handler=LisPacsService&wsdl HTTP/1.1",
};

// The check ran but found no server that serves everything. Kept apart from 2, which stands for a
// usage error.
constexpr int kCheckFailed = 10;

// The tests here keep the default port 0 and ask server.port() afterwards for the one in use, so
// no fixed port has to be free.
ScriptedServer::Options QuickOptions(const std::string& address = "127.0.0.1",
                                     std::uint16_t port = 0) {
    ScriptedServer::Options options;
    options.address = address;
    options.port = port;
    // A GET has no body: the request is whole once the line is quiet.
    options.quietTime = std::chrono::milliseconds(20);
    return options;
}

// One scripted answer with a tiny XML body; Content-Length is computed from it (14 bytes for
// <definitions/>). Any status but 200 gets the phrase "Not Found", so a test that needs another
// status must extend this first.
ConnectionScript Describe(int status) {
    const std::string body = "<definitions/>";
    return AnswerThenClose(
        "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Not Found") +
        "\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n\r\n" + body);
}

// The HOST:PORT form serves three times: as the --server argument, in the expected Host line and
// in the expected report.
std::string Endpoint(const ScriptedServer& server) {
    return server.address() + ":" + std::to_string(server.port());
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(CheckCommand, AServerThatServesEveryRecordServicePasses) {
    ScriptedServer server(Describe(200), QuickOptions());
    const CliResult result = RunCli({"check", "--server", Endpoint(server)});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    // Waits until the server has recorded all four connections, for at most 5 s, before they are
    // read. ASSERT ends the test here, as the code below indexes into the list.
    ASSERT_TRUE(server.WaitForRequests(4, std::chrono::seconds(5)));
    // The connect on its own, then one connection for each GET, each asking for its own
    // service's description with the Host line naming the server.
    const std::vector<std::string> requests = server.Requests();
    // Exactly four: a repeated GET or an extra connection fails, and the indices 0 to 3 below are
    // valid.
    ASSERT_EQ(requests.size(), 4u);
    // The first connection only tests whether the endpoint accepts one, so it carries no bytes.
    EXPECT_EQ(requests[0], "");
    for (std::size_t i = 0; i < 3; ++i) {
        // i + 1 skips the bare connect: requests[1] belongs to kTargets[0]. Only the text up to
        // the first line break is compared, which is the request line.
        EXPECT_EQ(requests[i + 1].substr(0, requests[i + 1].find("\r\n")), kTargets[i]);
        // The line breaks on both sides make this a whole header line, so a Host without the port,
        // or with more after it, does not match.
        EXPECT_TRUE(Has(requests[i + 1], "\r\nHost: " + Endpoint(server) + "\r\n"))
            << requests[i + 1];
    }
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n') > 10, true);
    EXPECT_TRUE(Has(result.out, "connect  " + Endpoint(server))) << result.out;
    EXPECT_TRUE(Has(result.out, "GET      /wsORDO/wsORDO.dll?Handler=LisPacsService&wsdl"))
        << result.out;
    EXPECT_TRUE(Has(result.out, "HTTP/1.1 200 OK")) << result.out;
    EXPECT_TRUE(Has(result.out, "check: the endpoint (127.0.0.1) serves every record service"))
        << result.out;
    // Plain HTTP: no handshake, no certificate.
    EXPECT_TRUE(Has(result.out, "\n  endpoint " + Endpoint(server) + "\n")) << result.out;
    EXPECT_FALSE(Has(result.out, "    tls ")) << result.out;
    EXPECT_FALSE(Has(result.out, "    pin ")) << result.out;
    EXPECT_EQ(result.err, "");
}

struct FailingCase {
    const char* name;
    ConnectionScript (*script)();
    std::vector<std::string> expected;
};

TEST(CheckCommand, AServerThatDoesNotServeEveryServiceFails) {
    {
        // First case: nothing listens, so the connect is refused, and no standby server is set
        // that could take over.
        const std::string closed = ClosedEndpoint();
        const CliResult result = RunCli({"check", "--server", closed});
        EXPECT_EQ(result.status, kCheckFailed) << result.out << result.err;
        EXPECT_TRUE(Has(result.out, "refused")) << result.out;
        EXPECT_TRUE(Has(result.out, "cannot be reached")) << result.out;
        EXPECT_TRUE(Has(result.out,
                        "check: neither the endpoint nor a standby server serves "
                        "every record service"))
            << result.out;
    }
    {
        // Second case: the server accepts and answers, but with 404. The status is the same as for
        // a closed port; the report must tell them apart and explain by its note why a standby
        // server would not help.
        ScriptedServer server(Describe(404), QuickOptions());
        const CliResult result = RunCli({"check", "--server", Endpoint(server)});
        EXPECT_EQ(result.status, kCheckFailed) << result.out << result.err;
        EXPECT_TRUE(Has(result.out, "HTTP/1.1 404 Not Found")) << result.out;
        EXPECT_TRUE(Has(result.out, "does not serve every record service")) << result.out;
        EXPECT_TRUE(Has(result.out,
                        "note: the endpoint accepts connections, so the library "
                        "does not turn to a standby server"))
            << result.out;
    }
}

// The standby servers are tried in the library's order, on the endpoint's port.
TEST(CheckCommand, AStandbyServerServesWhenTheEndpointIsDown) {
    // The standby server starts first because its port decides the rest: standby servers are tried
    // on the endpoint's port, so the endpoint needs an address that is closed on this same port.
    ScriptedServer standby(Describe(200), QuickOptions());
    // Two addresses with nothing listening on that port: down[0] becomes the endpoint and down[1]
    // the first standby, so the check must get past two failures before it reaches 127.0.0.1.
    const std::vector<std::string> down = AddressesClosedOn(standby.port(), 2);
    const std::string endpoint = down[0] + ":" + std::to_string(standby.port());
    const CliResult result = RunCli({"check", "--server", endpoint}, "",
                                    {{"SOAPCLIENT_STANDBY_SERVER", down[1] + ";;http://127.0.0.1"},
                                     {"SOAPCLIENT_CONNECT_TIMEOUT", "2.5"}});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    const std::string lines[] = {
        "  SOAPCLIENT_STANDBY_SERVER   " + down[1] + ", http://127.0.0.1",
        "(set to \"" + down[1] + ";;http://127.0.0.1\")",
        "  SOAPCLIENT_CONNECT_TIMEOUT  2.5 s per attempt",
        "  endpoint " + endpoint + "\n",
        "  standby 1 " + down[1] + ":" + std::to_string(standby.port()) + "\n",
        "  standby 2 127.0.0.1:" + std::to_string(standby.port()) + "\n",
        "check: standby 2 (127.0.0.1) serves every record service",
    };
    // Each search starts where the previous line was found, so the lines must appear in this
    // order. When one is missing, the position stays put and the remaining lines are still
    // checked.
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::size_t found = result.out.find(line, at);
        EXPECT_NE(found, std::string::npos) << "missing in order: " << line << "\n" << result.out;
        at = found == std::string::npos ? at : found;
    }
    // The note belongs to an endpoint that accepts connections but does not serve; this one is
    // down, so the library does turn to the standby servers.
    EXPECT_FALSE(Has(result.out, "note:")) << result.out;
}

TEST(CheckCommand, JsonGivesTheSameForTools) {
    ScriptedServer server(Describe(200), QuickOptions());
    // The settings are chosen for their edge cases: a receive timeout of 0, and a log path with a
    // space and non-ASCII characters that must survive the JSON unchanged.
    const CliResult result = RunCli({"check", "--server", Endpoint(server), "--json"}, "",
                                    {{"SOAPCLIENT_RECEIVE_TIMEOUT", "0"},
                                     {"SOAPCLIENT_LOG", "/tmp/calls 病历.log"},
                                     {"SOAPCLIENT_ANSI_CODEPAGE", "936"}});
    EXPECT_EQ(result.status, 0) << result.err;
    std::optional<cli::JsonValue> report = cli::ParseJson(result.out);
    // Ends the test when the output is not valid JSON, as report is dereferenced from here on.
    ASSERT_TRUE(report) << result.out;
    const cli::JsonValue& settings = report->Get("settings");
    EXPECT_EQ(settings.Get("code_page").text, "code page 936");
    // No connect timeout is set in this run, so this is the default of 30 s, given in
    // milliseconds.
    EXPECT_EQ(settings.Get("connect_timeout_ms").number, 30000);
    // A receive timeout of 0 is reported as null, not as the number 0.
    EXPECT_TRUE(settings.Get("receive_timeout_ms").IsNull());
    EXPECT_EQ(settings.Get("log").text, "/tmp/calls 病历.log");
    EXPECT_TRUE(settings.Get("standby_servers").items.empty());
    EXPECT_EQ(report->Get("served_by").text, "endpoint");
    const cli::JsonValue& endpoint = report->Get("servers").items.at(0);
    EXPECT_EQ(endpoint.Get("address").text, "127.0.0.1");
    EXPECT_EQ(endpoint.Get("port").number, server.port());
    EXPECT_TRUE(endpoint.Get("connected").boolean);
    EXPECT_EQ(endpoint.Get("scheme").text, "http");
    // The key must be present even over plain HTTP, with null as its value, so that a tool finds
    // the same fields for every scheme.
    EXPECT_TRUE(endpoint.Has("tls"));
    EXPECT_TRUE(endpoint.Get("tls").IsNull());
    EXPECT_EQ(settings.Get("tls_policy").text, "https_only");
    EXPECT_TRUE(settings.Get("tls_ca_file").IsNull());
    EXPECT_TRUE(settings.Get("tls_pins").items.empty());
    // Without this check an empty list would pass, since the loop below would have nothing to
    // test.
    ASSERT_EQ(endpoint.Get("services").items.size(), 3u);
    for (const cli::JsonValue& service : endpoint.Get("services").items) {
        EXPECT_EQ(service.Get("status").number, 200);
        EXPECT_EQ(service.Get("status_line").text, "HTTP/1.1 200 OK");
        EXPECT_TRUE(service.Get("served").boolean);
        EXPECT_TRUE(service.Get("error").IsNull());
    }
}

TEST(CheckCommand, ABadServerTextIsAUsageError) {
    // One text for each fault: no host, an empty port, one past the highest port, and a letter o
    // in place of a zero.
    for (const char* server : {":80", "127.0.0.1:", "127.0.0.1:65536", "127.0.0.1:8o"}) {
        const CliResult result = RunCli({"check", "--server", server});
        EXPECT_EQ(result.status, 2) << server << ": " << result.err;
    }
    // Leaving out --server altogether is a usage error as well, not a failed check.
    EXPECT_EQ(RunCli({"check"}).status, 2);
}

}  // namespace
}  // namespace emrclient::testing
