// SPDX-License-Identifier: Apache-2.0
// emrclient check over TLS against the scripted loopback server with the run-time test
// certificates: a verified server with its certificate, the refusals with their reasons (the
// certificate still shown), --json's tls object, the TLS policy and the standby servers'
// transports and ports as the library reaches them.
#include <gtest/gtest.h>

#include <regex>

#include "cli/cli_process.h"
#include "json_value.h"
#include "support/closed_endpoint.h"
#include "support/scripted_server.h"
#include "support/test_certificates.h"

namespace emrclient::testing {
namespace {

// Runs the built program's check command as a child process and judges it by its exit status, its
// printed report and its JSON. Most tests follow one path: a scripted server is started with a
// chosen TLS identity, its bound address and port become the --server argument, and trust, pins
// and policy travel in the environment map given to RunCli. The server has to exist before the
// endpoint text is built, because its port is known only then. The CA file has to outlive each run
// that names it. The transport table needs no server, since it reads only the headers of servers
// that may be down.
constexpr int kCheckFailed = 10;

ConnectionScript Describe() {
    const std::string body = "<definitions/>";
    // The length is taken from the body, here 14 bytes, so the two cannot drift apart if the body
    // is changed. This one script answers each connection of a run, not just the first.
    return AnswerThenClose("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n" + body);
}

ScriptedServer::Options TlsOptions(const TestIdentity& identity,
                                   const std::string& address = "127.0.0.1",
                                   std::uint16_t port = 0) {
    // Port 0 leaves the choice of a free port to the system, so callers read the real one from the
    // server afterwards. The address is a parameter because the standby test needs a second
    // loopback address.
    ScriptedServer::Options options;
    options.address = address;
    options.port = port;
    // A GET has no body: the request is whole once the line is quiet.
    options.quietTime = std::chrono::milliseconds(20);
    options.tls = ServerSetupFor(identity);
    return options;
}

std::string HttpsEndpoint(const ScriptedServer& server) {
    return "https://" + server.address() + ":" + std::to_string(server.port());
}

bool Has(const std::string& text, const std::string& part) {
    // A literal search, so dots in addresses and any special characters in pins mean only
    // themselves, unlike in the regex checks. An empty part is found in every text.
    return text.find(part) != std::string::npos;
}

// The test CA in a file of its own, for SOAPCLIENT_TLS_CA_FILE.
class CaFile {
  public:
    // The default TempFile only reserves a name, so the file first exists once WriteCaFile has
    // run. It is removed with this object, which therefore has to stay in scope until RunCli
    // returns.
    CaFile() { TestPki::Get().WriteCaFile(file_.path()); }
    const std::string& path() const { return file_.path(); }

  private:
    TempFile file_;
};

TEST(CheckOverTls, AVerifiedServerShowsItsCertificateAndServes) {
    const TestPki& pki = TestPki::Get();
    ScriptedServer server(Describe(), TlsOptions(pki.good));
    const CaFile ca;
    const CliResult result = RunCli({"check", "--server", HttpsEndpoint(server)}, "",
                                    {{"SOAPCLIENT_TLS_CA_FILE", ca.path()}});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_TRUE(std::regex_search(result.out, std::regex("\n  SOAPCLIENT_TLS_CA_FILE +" +
                                                         ca.path() + " +\\(set; can be read\\)\n")))
        << result.out;
    EXPECT_TRUE(Has(result.out, "\n  endpoint " + HttpsEndpoint(server) + "\n")) << result.out;
    // One expression spans the whole block, so it also proves the order of the lines and that the
    // GET lines follow the pin directly. A date such as 2026-12-01 matches as "20" plus eight
    // characters. The pin is matched loosely here and compared exactly below.
    EXPECT_TRUE(std::regex_search(
        result.out, std::regex("\n    tls      TLSv1\\.[23] [A-Z0-9_-]+ +verified +[0-9.]+ ms\n"
                               "             subject  CN=localhost\n"
                               "             issuer   CN=emrclient test CA\n"
                               "             valid    20[0-9-]{8}T[0-9:]{8}Z to "
                               "20[0-9-]{8}T[0-9:]{8}Z\n"
                               "             pin      ([^\n]+)\n    GET      ")))
        << result.out;
    EXPECT_TRUE(Has(result.out, "             pin      " + pki.good.pin + "\n")) << result.out;
    EXPECT_TRUE(Has(result.out, "check: the endpoint (127.0.0.1) serves every record service"))
        << result.out;
    // The connect's handshake, then one for each GET, every one completed; the GETs went
    // through TLS.
    ASSERT_TRUE(server.WaitForRequests(4, std::chrono::seconds(5)));
    // Read after the wait, when all four connections have been recorded. The assertion on the size
    // stops the test before a short list could be misread.
    const std::vector<TlsHandshake> handshakes = server.Handshakes();
    ASSERT_EQ(handshakes.size(), 4u);
    for (const TlsHandshake& handshake : handshakes) {
        EXPECT_TRUE(handshake.completed) << handshake.failure;
    }
    // Index 3 is the last of the three GETs, as index 0 belongs to the connect. The 51 characters
    // include the space after "wsdl", which proves that the request target ends there.
    EXPECT_EQ(server.Requests().at(3).substr(0, 51),
              "GET /wsORDO/wsORDO.dll?Handler=LisPacsService&wsdl ");
}

// A server that presents its certificate without the CA's.
TlsServerSetup LeafOnly(const TestIdentity& identity) {
    // Only the chain is replaced; everything else stays as ServerSetupFor made it. A client
    // without the CA file then has nothing that links the certificate to a trusted issuer.
    TlsServerSetup setup = ServerSetupFor(identity);
    setup.certificateChainPem = identity.certificatePem;
    return setup;
}

struct Refusal {
    const char* name;
    TlsServerSetup setup;
    // The pin of the certificate the server presents, which the report must show. It is a
    // reference into the test PKI, so that object has to outlive the table.
    const std::string& pin;
    bool trustCa;
    // The value for SOAPCLIENT_TLS_PIN; when empty, the variable is left unset.
    std::string pins;
    // Compared exactly with the JSON reason, but placed unescaped in a regex for the text report,
    // so it must hold no regex metacharacters.
    const char* reason;
};

// The library would move on to the next server: the server cannot be reached, and the
// certificate is shown all the same, its pin ready for SOAPCLIENT_TLS_PIN.
TEST(CheckOverTls, ARefusedServerCannotBeReachedAndStillShowsItsCertificate) {
    const TestPki& pki = TestPki::Get();
    // Each row has one cause of refusal. The wrong-name and expired rows trust the CA, so the
    // issuer cannot be what fails. The last row has a good certificate and a trusted CA, which
    // shows that a pin is an added condition and not a replacement for verification.
    const Refusal refusals[] = {
        {"untrusted without the CA file", LeafOnly(pki.good), pki.good.pin, false, "",
         "untrusted issuer"},
        {"self-signed", ServerSetupFor(pki.selfSigned), pki.selfSigned.pin, true, "",
         "untrusted issuer"},
        {"wrong name", ServerSetupFor(pki.wrongName), pki.wrongName.pin, true, "", "name mismatch"},
        {"expired", ServerSetupFor(pki.expired), pki.expired.pin, true, "", "expired"},
        {"another key pinned", ServerSetupFor(pki.good), pki.good.pin, true, pki.wrongName.pin,
         "pin mismatch"},
    };
    const CaFile ca;
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        // The identity given here is overwritten by the row's setup on the next line; the address,
        // port and quiet time are what is kept.
        ScriptedServer::Options options = TlsOptions(pki.good);
        options.tls = refusal.setup;
        ScriptedServer server(Describe(), options);
        Environment environment;
        if (refusal.trustCa) {
            environment["SOAPCLIENT_TLS_CA_FILE"] = ca.path();
        }
        if (!refusal.pins.empty()) {
            environment["SOAPCLIENT_TLS_PIN"] = refusal.pins;
        }
        const CliResult text =
            RunCli({"check", "--server", HttpsEndpoint(server)}, "", environment);
        EXPECT_EQ(text.status, kCheckFailed) << text.out << text.err;
        // The [^\n]* keeps the match on the tls line. The reason must be followed by a colon and
        // detail or by the line's end, so a longer word that merely starts with it does not pass.
        EXPECT_TRUE(std::regex_search(
            text.out,
            std::regex("\n    tls      [^\n]* " + std::string(refusal.reason) + "(: |\n)")))
            << text.out;
        EXPECT_TRUE(Has(text.out, "             pin      " + refusal.pin + "\n")) << text.out;
        EXPECT_TRUE(Has(text.out, "    cannot be reached\n")) << text.out;
        // No request may be sent once the handshake has been refused.
        EXPECT_FALSE(Has(text.out, "    GET ")) << text.out;

        const CliResult json =
            RunCli({"check", "--server", HttpsEndpoint(server), "--json"}, "", environment);
        const std::optional<cli::JsonValue> report = cli::ParseJson(json.out);
        // Guards the dereference below. A failure here leaves the whole test, so the remaining
        // rows are not run.
        ASSERT_TRUE(report) << json.out;
        const cli::JsonValue& tls = report->Get("servers").items.at(0).Get("tls");
        EXPECT_FALSE(tls.Get("verified").boolean);
        EXPECT_EQ(tls.Get("reason").text, refusal.reason);
        EXPECT_EQ(tls.Get("pin").text, refusal.pin);
        EXPECT_TRUE(report->Get("served_by").IsNull());
    }
}

TEST(CheckOverTls, JsonGivesTheHandshakeAndTheTlsSettings) {
    const TestPki& pki = TestPki::Get();
    ScriptedServer server(Describe(), TlsOptions(pki.good));
    const CaFile ca;
    // Two pins separated by a semicolon, the second not a digest. The run must still succeed
    // through the first, and the report must list both, with the space after the semicolon
    // dropped.
    const CliResult result = RunCli({"check", "--server", HttpsEndpoint(server), "--json"}, "",
                                    {{"SOAPCLIENT_TLS_CA_FILE", ca.path()},
                                     {"SOAPCLIENT_TLS_PIN", pki.good.pin + "; not-a-pin"}});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    const std::optional<cli::JsonValue> report = cli::ParseJson(result.out);
    ASSERT_TRUE(report) << result.out;
    const cli::JsonValue& settings = report->Get("settings");
    // SOAPCLIENT_TLS is not set here and RunCli removes any inherited value, so this is the
    // default policy.
    EXPECT_EQ(settings.Get("tls_policy").text, "https_only");
    EXPECT_EQ(settings.Get("tls_ca_file").text, ca.path());
    EXPECT_TRUE(settings.Get("tls_ca_file_error").IsNull());
    const std::vector<cli::JsonValue>& pins = settings.Get("tls_pins").items;
    ASSERT_EQ(pins.size(), 2u);
    EXPECT_EQ(pins[0].Get("pin").text, pki.good.pin);
    EXPECT_TRUE(pins[0].Get("is_digest").boolean);
    EXPECT_EQ(pins[1].Get("pin").text, "not-a-pin");
    EXPECT_FALSE(pins[1].Get("is_digest").boolean);

    const cli::JsonValue& endpoint = report->Get("servers").items.at(0);
    EXPECT_EQ(endpoint.Get("scheme").text, "https");
    const cli::JsonValue& tls = endpoint.Get("tls");
    EXPECT_TRUE(tls.Get("verified").boolean);
    EXPECT_TRUE(tls.Get("reason").IsNull());
    EXPECT_TRUE(tls.Get("detail").IsNull());
    EXPECT_EQ(tls.Get("protocol").text.substr(0, 6), "TLSv1.");
    EXPECT_FALSE(tls.Get("cipher").text.empty());
    EXPECT_EQ(tls.Get("subject").text, "CN=localhost");
    EXPECT_EQ(tls.Get("issuer").text, "CN=emrclient test CA");
    // A text comparison, which agrees with time order as long as both dates have the same
    // year-first, fixed-width form.
    EXPECT_LT(tls.Get("not_before").text, tls.Get("not_after").text);
    EXPECT_EQ(tls.Get("pin").text, pki.good.pin);
    // The duration differs from run to run, so only its type is checked.
    EXPECT_EQ(tls.Get("handshake_ms").type, cli::JsonValue::Type::Number);
    EXPECT_EQ(report->Get("served_by").text, "endpoint");
}

// Any value but 0 and 1 stops the library before it calls a server: check says so, calls
// none either, and fails as when no server serves.
TEST(CheckOverTls, APolicyThatIsNeither0Nor1CallsNoServer) {
    // The server is up and able to serve, so a connection count of zero can only come from the
    // policy.
    ScriptedServer server(Describe(), TlsOptions(TestPki::Get().good));
    const CliResult result =
        RunCli({"check", "--server", HttpsEndpoint(server)}, "", {{"SOAPCLIENT_TLS", "yes"}});
    EXPECT_EQ(result.status, kCheckFailed) << result.out << result.err;
    EXPECT_TRUE(std::regex_search(
        result.out,
        std::regex("\n  SOAPCLIENT_TLS +refused: no server is called +\\(set to \"yes\"\\)\n")))
        << result.out;
    EXPECT_TRUE(Has(result.out, "\ncheck: no server is called")) << result.out;
    EXPECT_FALSE(Has(result.out, "endpoint")) << result.out;
    EXPECT_EQ(server.ConnectionCount(), 0u);
}

// The library's rule: a standby server takes the endpoint's transport unless it names its
// own scheme (TLS for any scheme under SOAPCLIENT_TLS=1), and the endpoint's port when it is
// reached as the endpoint is, else its own transport's default; SOAPCLIENT_TLS=1 turns a
// server text without a port to 443.
TEST(CheckOverTls, EachServerIsReachedByTheLibrarysTransportAndPort) {
    const std::uint16_t port = ClosedPort();
    const std::string down = "127.0.0.1:" + std::to_string(port);
    // The newline ties the port to the end of the header line, so port 4000 would not match a
    // header showing 40001.
    const std::string at = ":" + std::to_string(port) + "\n";
    struct Case {
        const char* policy;
        std::string server;
        const char* standby;
        std::vector<std::string> headers;
    };
    const Case cases[] = {
        {"0",
         "https://" + down,
         "127.0.0.2;http://127.0.0.3;HTTPS://127.0.0.4",
         {"  endpoint https://" + down + "\n", "  standby 1 https://127.0.0.2" + at,
          "  standby 2 127.0.0.3:80\n", "  standby 3 https://127.0.0.4" + at}},
        {"0",
         down,
         "127.0.0.2;https://127.0.0.3",
         {"  endpoint " + down + "\n", "  standby 1 127.0.0.2" + at,
          "  standby 2 https://127.0.0.3:443\n"}},
        {"1",
         down,
         "127.0.0.2;http://127.0.0.3",
         {"  endpoint https://" + down + "\n", "  standby 1 https://127.0.0.2" + at,
          "  standby 2 https://127.0.0.3" + at}},
        {"1", "127.0.0.1", "", {"  endpoint https://127.0.0.1:443\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server + " with SOAPCLIENT_TLS=" + c.policy + " and standby " + c.standby);
        const CliResult result = RunCli({"check", "--server", c.server}, "",
                                        {{"SOAPCLIENT_TLS", c.policy},
                                         {"SOAPCLIENT_STANDBY_SERVER", c.standby},
                                         {"SOAPCLIENT_CONNECT_TIMEOUT", "2"}});
        // The exit status is not checked, because these cases concern only where each server would
        // be reached.
        for (const std::string& header : c.headers) {
            EXPECT_TRUE(Has(result.out, header)) << header << "\n" << result.out;
        }
    }
}

TEST(CheckOverTls, AStandbyServerWithoutASchemeIsReachedOverTlsAsTheEndpointIs) {
    ScriptedServer standby(Describe(), TlsOptions(TestPki::Get().good, "127.0.0.2"));
    // The standby is started first because it inherits the endpoint's port: the endpoint needs an
    // address where that same port is closed, so that check has to move on.
    const std::string down = AddressClosedOn(standby.port());
    const CaFile ca;
    const CliResult result =
        RunCli({"check", "--server", "https://" + down + ":" + std::to_string(standby.port())}, "",
               {{"SOAPCLIENT_STANDBY_SERVER", "127.0.0.2"}, {"SOAPCLIENT_TLS_CA_FILE", ca.path()}});
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_TRUE(Has(result.out, "check: standby 1 (127.0.0.2) serves every record service"))
        << result.out;
    // The standby is named by address alone, so "verified" also shows that the certificate is
    // accepted for 127.0.0.2.
    EXPECT_TRUE(std::regex_search(result.out, std::regex("\n    tls      TLSv1[^\n]+ verified ")))
        << result.out;
}

}  // namespace
}  // namespace emrclient::testing
