// SPDX-License-Identifier: Apache-2.0
// HTTPS through the library as a host loads it (and, under Wine, through the DLL), against the
// scripted server speaking real TLS with certificates made at run time: what is verified, what
// a refused server costs, and that framing, time-outs, resumption and threads hold inside TLS.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "exports/record_test_support.h"
#include "json_value.h"
#include "support/closed_endpoint.h"
#include "support/scoped_environment.h"
#include "support/test_certificates.h"

namespace emrclient::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Server options speaking TLS as identity, with maxVersion as the newest protocol offered. The one
// caller passing something older than the default asks for Tls1_1, and gets the range 1.0 to 1.1.
ScriptedServer::Options TlsOptions(const TestIdentity& identity,
                                   TlsProtocol maxVersion = TlsProtocol::Tls1_3) {
    ScriptedServer::Options options;
    options.tls = ServerSetupFor(identity);
    // The comparison relies on the enumerators running from oldest to newest. For 1.2 and up the
    // minimum from ServerSetupFor stays as it is.
    if (maxVersion < TlsProtocol::Tls1_2) {
        options.tls->minVersion = TlsProtocol::Tls1_0;
    }
    options.tls->maxVersion = maxVersion;
    return options;
}

// The server's address with the scheme in front, where ServerText gives none. The scheme alone
// makes the library use TLS, without the SOAPCLIENT_TLS policy. The host comes from the argument,
// not from the server; only the port is read from it.
std::string HttpsText(const ScriptedServer& server, const std::string& host = "127.0.0.1") {
    return "https://" + host + ":" + std::to_string(server.port());
}

// The request with its Host line left out: the one thing two servers on two ports see
// differently.
std::string WithoutHostLine(const std::string& request) {
    // The leading line break makes this match at the start of a header line and not inside another
    // header's value.
    const std::size_t host = request.find("\r\nHost: ");
    if (host == std::string::npos) {
        return request;
    }
    // The search starts at host + 2 to step over the line break that begins the Host line; from
    // host itself it would find that same break and remove nothing. In "POST / HTTP/1.1\r\nHost:
    // a:1\r\nX: y" host is 15, the search from 17 finds 26, and what is left is the request line
    // followed by "\r\nX: y".
    return request.substr(0, host) + request.substr(request.find("\r\n", host + 2));
}

// Gives each test a directory of its own with the test CA in it and room for a call log. The
// library is constructed with the fixture, before a test sets its environment variables, so these
// tests also depend on settings being picked up at the time of a call.
class TlsTest : public RecordExportTest {
  protected:
    void SetUp() override {
        // A standby list inherited from the caller's environment would add attempts and upset the
        // tests that count them.
        unsetenv("SOAPCLIENT_STANDBY_SERVER");
        // A writable array, because mkdtemp puts the name it chose in place of the X's.
        char pattern[] = "/tmp/emrclient-tls-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory_ = pattern;
        TestPki::Get().WriteCaFile(directory_ + "/ca.pem");
    }
    // rmdir takes only an empty directory, so the files go first; a test that leaves another file
    // there must have it removed here too. The log exists only where a test set SOAPCLIENT_LOG,
    // and a failed remove is ignored.
    void TearDown() override {
        std::remove((directory_ + "/ca.pem").c_str());
        std::remove((directory_ + "/calls.log").c_str());
        ::rmdir(directory_.c_str());
    }

    // The path in the form handed to the library. The test's own reads of the log use directory_
    // directly.
    std::string CaFile() const { return HostFilePath(directory_ + "/ca.pem"); }
    std::string LogFile() const { return HostFilePath(directory_ + "/calls.log"); }

    // One InitParser3 fetch of the base record (type 3) from server; its result.
    long Fetch(const std::string& server, HostBuffer& buffer) {
        return library.InitParser3()(server.c_str(), "", "R1", "3", buffer.data());
    }

    // The call log as written, for a failure's message.
    std::string LogText() const {
        std::ifstream in(directory_ + "/calls.log", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The call log's lines so far.
    std::vector<cli::JsonValue> LogLines() const {
        // The file is read from the start on each call, one JSON value to a line. A line that does
        // not parse is reported as a failure and left out, so later entries move up by one; a
        // missing file gives an empty list.
        std::ifstream in(directory_ + "/calls.log", std::ios::binary);
        std::vector<cli::JsonValue> lines;
        std::string line;
        while (std::getline(in, line)) {
            std::optional<cli::JsonValue> value = cli::ParseJson(line);
            EXPECT_TRUE(value) << line;
            if (value) {
                lines.push_back(*value);
            }
        }
        return lines;
    }

    // The attempts of the last call's first web-service call.
    std::vector<cli::JsonValue> LastAttempts() const {
        // An empty log is recorded as a failure and gives an empty list, so callers check the size
        // or use at(0) before they look at an attempt.
        const std::vector<cli::JsonValue> lines = LogLines();
        if (lines.empty()) {
            ADD_FAILURE() << "no call log line";
            return {};
        }
        return lines.back().Get("calls").items.at(0).Get("attempts").items;
    }

    // Empty until SetUp has made the directory.
    std::string directory_;
};

// The same reply is fetched over TLS and over plain TCP, and the two recorded requests must agree
// byte for byte outside the Host line.
TEST_F(TlsTest, AChainToTheCaFileGivesTheRecordAndTheRequestIsThePlainOne) {
    ScopedEnvironment ca("SOAPCLIENT_TLS_CA_FILE", CaFile());
    ScopedEnvironment log("SOAPCLIENT_LOG", LogFile());
    ScriptedServer tls(Answer(Reply("<doc/>")), TlsOptions(TestPki::Get().good));
    ScriptedServer plain(Answer(Reply("<doc/>")));
    HostBuffer overTls;
    HostBuffer overTcp;
    ASSERT_EQ(Fetch(HttpsText(tls), overTls), 1) << overTls.Text();
    ASSERT_EQ(Fetch(ServerText(plain), overTcp), 1) << overTcp.Text();
    EXPECT_TRUE(overTls.Holds("<doc/>"));
    ASSERT_TRUE(tls.WaitForRequests(1, std::chrono::seconds(5)));
    ASSERT_TRUE(plain.WaitForRequests(1, std::chrono::seconds(5)));
    EXPECT_EQ(WithoutHostLine(tls.Requests().at(0)), WithoutHostLine(plain.Requests().at(0)));
    // The comparison above left the Host line out, so it is checked here: it must carry the port
    // even though the address was given with a scheme.
    EXPECT_NE(tls.Requests().at(0).find("\r\nHost: 127.0.0.1:" + std::to_string(tls.port())),
              std::string::npos);
    const TlsHandshake handshake = tls.Handshakes().at(0);
    EXPECT_TRUE(handshake.completed);
    // An address is no name to indicate.
    EXPECT_EQ(handshake.serverName, "");
    const std::vector<cli::JsonValue> lines = LogLines();
    ASSERT_EQ(lines.size(), 2u);
    const cli::JsonValue& attempt = lines[0].Get("calls").items.at(0).Get("attempts").items.at(0);
    EXPECT_TRUE(attempt.Get("connected").boolean);
    // Compared with what the server negotiated rather than with a fixed version, so the client's
    // log and the server's view must agree whichever protocol they settle on.
    EXPECT_EQ(attempt.Get("tls").Get("protocol").text, handshake.protocol);
    EXPECT_FALSE(attempt.Get("tls").Get("cipher").text.empty());
    EXPECT_TRUE(attempt.Get("tls").Get("detail").IsNull());
    // A plain attempt has no tls object.
    const cli::JsonValue& plainAttempt =
        lines[1].Get("calls").items.at(0).Get("attempts").items.at(0);
    EXPECT_FALSE(plainAttempt.Has("tls"));
}

// One server the library must refuse. The identity points into the TestPki, trustCa says whether
// the CA file setting names the test CA, and reason is the exact text expected in the log.
struct RefusalCase {
    const char* name;
    const TestIdentity* identity;
    bool trustCa;
    std::string pins;
    TlsProtocol maxVersion;
    const char* reason;
};

// Each refusal is a server that cannot be reached: the connection failure text, no request
// sent, and the reason in the log alone.
TEST_F(TlsTest, ARefusedServerFailsAsAnUnreachableOneWithTheReasonLogged) {
    const TestPki& pki = TestPki::Get();
    // Apart from the self-signed case, each row departs from a working set-up in one respect, so
    // its reason can come from nothing else. The two pin rows have a certificate that chains to
    // the trusted CA: a pin is an extra condition, and one that is no digest refuses the server
    // instead of being ignored.
    const std::vector<RefusalCase> cases = {
        {"untrusted", &pki.good, false, "", TlsProtocol::Tls1_3, "untrusted issuer"},
        {"self-signed", &pki.selfSigned, true, "", TlsProtocol::Tls1_3, "untrusted issuer"},
        {"wrong name", &pki.wrongName, true, "", TlsProtocol::Tls1_3, "name mismatch"},
        {"expired", &pki.expired, true, "", TlsProtocol::Tls1_3, "expired"},
        {"TLS 1.1", &pki.good, true, "", TlsProtocol::Tls1_1, "protocol too old"},
        {"other pin", &pki.good, true, pki.wrongName.pin, TlsProtocol::Tls1_3, "pin mismatch"},
        {"no digest", &pki.good, true, "not-a-pin", TlsProtocol::Tls1_3, "pin mismatch"},
    };
    ScopedEnvironment log("SOAPCLIENT_LOG", LogFile());
    // Server and settings are new for each case, but the log is shared and grows; LastAttempts
    // reads its last line, which belongs to the case just run.
    for (const RefusalCase& c : cases) {
        ScopedEnvironment ca("SOAPCLIENT_TLS_CA_FILE", c.trustCa ? CaFile() : "");
        ScopedEnvironment pin("SOAPCLIENT_TLS_PIN", c.pins);
        ScriptedServer server(Answer(Reply("<doc/>")), TlsOptions(*c.identity, c.maxVersion));
        HostBuffer buffer;
        EXPECT_EQ(Fetch(HttpsText(server), buffer), 0) << c.name;
        EXPECT_TRUE(buffer.Holds(Gbk(u"链接WebService服务器错误."))) << c.name << buffer.Text();
        const std::vector<cli::JsonValue> attempts = LastAttempts();
        // With no standby list there is a single attempt: a refused certificate is not tried
        // again.
        ASSERT_EQ(attempts.size(), 1u) << c.name;
        EXPECT_FALSE(attempts[0].Get("connected").boolean) << c.name;
        EXPECT_EQ(attempts[0].Get("reason").text, c.reason) << c.name;
        // What the check found, for whoever reads the log; its words are the platform's.
        EXPECT_FALSE(attempts[0].Get("tls").Get("detail").text.empty()) << c.name;
        // The server is stopped before its record is read. The empty entry shows that a connection
        // was taken and that no request came through it.
        server.Stop();
        EXPECT_EQ(server.Requests().at(0), "") << c.name;
    }
}

TEST_F(TlsTest, OneMatchingPinAmongSeveralIsEnough) {
    ScopedEnvironment ca("SOAPCLIENT_TLS_CA_FILE", CaFile());
    // The first pin belongs to another certificate and the second to this server's, so the check
    // has to go on past a mismatch, and past the space after the semicolon.
    ScopedEnvironment pin("SOAPCLIENT_TLS_PIN",
                          TestPki::Get().wrongName.pin + "; " + TestPki::Get().good.pin);
    ScriptedServer server(Answer(Reply("<doc/>")), TlsOptions(TestPki::Get().good));
    HostBuffer buffer;
    EXPECT_EQ(Fetch(HttpsText(server), buffer), 1) << buffer.Text();
}

TEST_F(TlsTest, ACaFileThatCannotBeReadRefusesEveryServer) {
    // The server's certificate is the good one, so the setting alone causes the refusal. A file
    // that cannot be read must not fall back to other trust.
    ScopedEnvironment ca("SOAPCLIENT_TLS_CA_FILE", HostFilePath(directory_ + "/missing.pem"));
    ScopedEnvironment log("SOAPCLIENT_LOG", LogFile());
    ScriptedServer server(Answer(Reply("<doc/>")), TlsOptions(TestPki::Get().good));
    HostBuffer buffer;
    EXPECT_EQ(Fetch(HttpsText(server), buffer), 0);
    EXPECT_EQ(LastAttempts().at(0).Get("reason").text, "CA file unreadable");
}

// A server that takes the connection and never answers the client's hello.
TEST_F(TlsTest, AHandshakeThatNeverEndsIsBoundedByTheConnectTimeOut) {
    ScopedEnvironment timeout("SOAPCLIENT_CONNECT_TIMEOUT", "0.5");
    ScopedEnvironment log("SOAPCLIENT_LOG", LogFile());
    // Started without TLS options: TCP connects at once and then nothing comes back, so the whole
    // wait falls in the handshake. No CA file is needed, since no certificate arrives.
    ScriptedServer silent(ConnectionScript().SkipRequest().Pause(std::chrono::seconds(5)));
    HostBuffer buffer;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(Fetch(HttpsText(silent), buffer), 0);
    const Clock::duration took = Clock::now() - start;
    // The limit is 500 ms. The lower bound leaves 50 ms for timer inaccuracy, and the upper one
    // stays far below the server's pause of 5 s, so waiting for the server would fail the test.
    EXPECT_GE(took, std::chrono::milliseconds(450));
    EXPECT_LT(took, std::chrono::milliseconds(1300));
    EXPECT_EQ(LastAttempts().at(0).Get("reason").text, "handshake timed out");
}

// One reply script and whether the library must take its reply as whole. The script is moved into
// the server, so a case can run once.
struct FramingCase {
    const char* name;
    ConnectionScript script;
    bool whole;
};

// Framing decides whether a reply is whole, close_notify or not.
TEST_F(TlsTest, FramingAndCutRepliesAreAsOverTcp) {
    const std::string withLength = Reply("<doc/>");
    const std::string closed = HttpResponseUntilClose(SoapResponse("R", "<doc/>"));
    const std::string chunked = HttpChunkedResponse(SoapResponse("R", "<doc/>"), {7, 100});
    std::vector<FramingCase> cases;
    cases.push_back({"length, close_notify", AnswerThenClose(withLength), true});
    // Every byte the length announces has arrived, so the missing close_notify does not matter.
    cases.push_back({"length, no close_notify", AnswerThenCloseWithoutNotify(withLength), true});
    cases.push_back({"closed, close_notify", AnswerThenClose(closed), true});
    cases.push_back({"chunked", Answer(chunked), true});
    cases.push_back({"chunked, no close_notify", AnswerThenCloseWithoutNotify(chunked), true});
    cases.push_back(
        {"length cut", AnswerCutOffWithoutNotify(withLength, withLength.size() - 20), false});
    // The closing zero-size chunk takes at least 5 bytes ("0\r\n\r\n"), so dropping the last 8
    // leaves a body whose end was not seen.
    cases.push_back({"chunked cut", AnswerCutOffWithoutNotify(chunked, chunked.size() - 8), false});
    cases.push_back({"pieces", AnswerInPieces(withLength, {5, 90, withLength.size() - 3}), true});
    ScopedEnvironment ca("SOAPCLIENT_TLS_CA_FILE", CaFile());
    for (FramingCase& c : cases) {
        ScriptedServer server(std::move(c.script), TlsOptions(TestPki::Get().good));
        HostBuffer buffer;
        const long result = Fetch(HttpsText(server), buffer);
        if (c.whole) {
            EXPECT_EQ(result, 1) << c.name << ": " << buffer.Text();
            EXPECT_TRUE(buffer.Holds("<doc/>")) << c.name;
        } else {
            // The handshake succeeded, so a cut reply reports the SOAP parse error and not the
            // connection error a refused server gives.
            EXPECT_EQ(result, 0) << c.name;
            EXPECT_TRUE(buffer.Holds(Gbk(u"解析SOAP XML错误."))) << c.name << buffer.Text();
        }
    }
}

TEST_F(TlsTest, TheReceiveTimeOutAndTheReplyBoundHoldInsideTls) {
    ScopedEnvironment ca("SOAPCLIENT_TLS_CA_FILE", CaFile());
    // Over 4000 bytes, so that it can be split after 100 and also exceeds the 1000-byte bound
    // further down.
    const std::string reply = Reply("<doc>" + std::string(4000, 'x') + "</doc>");
    {
        ScopedEnvironment timeout("SOAPCLIENT_RECEIVE_TIMEOUT", "0.3");
        ScriptedServer server(ConnectionScript()
                                  .Send(reply.substr(0, 100))
                                  .Pause(std::chrono::seconds(3))
                                  .Send(reply.substr(100)),
                              TlsOptions(TestPki::Get().good));
        HostBuffer buffer;
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(Fetch(HttpsText(server), buffer), 0);
        // The limit lies below the server's pause of 3 s: a client that ignored the 0.3 s time-out
        // and waited for the rest would go over it.
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(2500));
        EXPECT_TRUE(buffer.Holds(Gbk(u"解析SOAP XML错误."))) << buffer.Text();
    }
    {
        ScopedEnvironment bound("SOAPCLIENT_MAX_REPLY_BYTES", "1000");
        ScriptedServer server(Answer(reply), TlsOptions(TestPki::Get().good));
        HostBuffer buffer;
        EXPECT_EQ(Fetch(HttpsText(server), buffer), 0);
        EXPECT_TRUE(buffer.Holds(Gbk(u"解析SOAP XML错误."))) << buffer.Text();
    }
}

TEST_F(TlsTest, ABadCertificateFailsOverToAGoodStandby) {
    ScopedEnvironment ca("SOAPCLIENT_TLS_CA_FILE", CaFile());
    ScopedEnvironment log("SOAPCLIENT_LOG", LogFile());
    // The reply differs from the standby's, so a fetch that accepted the misnamed certificate
    // would show in the buffer.
    ScriptedServer endpoint(Answer(Reply("<wrong/>")), TlsOptions(TestPki::Get().wrongName));
    // Another program may hold the endpoint's port on 127.0.0.2; the good certificate names
    // 127.0.0.2 to 127.0.0.4, where the search for a free address starts.
    ScriptedServer::Options standbyOptions = TlsOptions(TestPki::Get().good);
    standbyOptions.address = AddressClosedOn(endpoint.port());
    // The standby list below names an address without a port, and such a standby is tried on the
    // endpoint's port. The endpoint must therefore be running before this port can be known.
    standbyOptions.port = endpoint.port();
    ScriptedServer standby(Answer(Reply("<doc/>")), standbyOptions);
    ScopedEnvironment servers("SOAPCLIENT_STANDBY_SERVER", standbyOptions.address);
    HostBuffer buffer;
    ASSERT_EQ(Fetch(HttpsText(endpoint), buffer), 1) << buffer.Text() << "\n" << LogText();
    EXPECT_TRUE(buffer.Holds("<doc/>"));
    const std::vector<cli::JsonValue> attempts = LastAttempts();
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_EQ(attempts[0].Get("reason").text, "name mismatch") << LogText();
    EXPECT_TRUE(attempts[1].Get("connected").boolean);
    EXPECT_TRUE(attempts[1].Get("standby").boolean);
}

// A standby that names its scheme is reached by it: on the endpoint's port when that is the
// endpoint's transport too, on its scheme's port when not (where nothing listens here).
TEST_F(TlsTest, AStandbyWithASchemeIsReachedByIt) {
    ScopedEnvironment ca("SOAPCLIENT_TLS_CA_FILE", CaFile());
    ScopedEnvironment log("SOAPCLIENT_LOG", LogFile());
    ScriptedServer::Options standbyOptions = TlsOptions(TestPki::Get().good);
    standbyOptions.address = "127.0.0.2";
    ScriptedServer standby(Answer(Reply("<doc/>")), standbyOptions);
    const std::string port = std::to_string(standby.port());
    ScopedEnvironment servers("SOAPCLIENT_STANDBY_SERVER", "https://127.0.0.3;https://127.0.0.2");
    HostBuffer buffer;
    // The endpoint is plain and refuses: the standby servers are TLS ones, on 443. Its address
    // is one where nothing holds the port, as another program may on 127.0.0.1.
    EXPECT_EQ(Fetch(AddressClosedOn(standby.port()) + ":" + port, buffer), 0);
    std::vector<cli::JsonValue> attempts = LastAttempts();
    // The endpoint and the two standby servers, in the order they were tried.
    ASSERT_EQ(attempts.size(), 3u);
    EXPECT_EQ(attempts[1].Get("port").number, 443);
    EXPECT_EQ(attempts[2].Get("port").number, 443);
    // This server listens at the second standby's address but on the endpoint's port. No
    // connection to it shows that the library did not carry the plain endpoint's port over to a
    // TLS standby.
    EXPECT_EQ(standby.ConnectionCount(), 0u);
}

TEST_F(TlsTest, TheNextCallToTheServerResumesItsSession) {
    ScopedEnvironment ca("SOAPCLIENT_TLS_CA_FILE", CaFile());
    ScopedEnvironment log("SOAPCLIENT_LOG", LogFile());
    ScriptedServer server(AnswerThenClose(Reply("<doc/>")), TlsOptions(TestPki::Get().good));
    // The server closes after each reply, so every call has to connect anew; the session must be
    // kept by the library between calls. The first handshake is a full one, the next two resume.
    for (int call = 0; call < 3; ++call) {
        HostBuffer buffer;
        ASSERT_EQ(Fetch(HttpsText(server), buffer), 1) << buffer.Text();
    }
    ASSERT_TRUE(server.WaitForRequests(3, std::chrono::seconds(5)));
    const std::vector<TlsHandshake> handshakes = server.Handshakes();
    EXPECT_FALSE(handshakes.at(0).resumed);
    EXPECT_TRUE(handshakes.at(1).resumed);
    EXPECT_TRUE(handshakes.at(2).resumed);
    const std::vector<cli::JsonValue> lines = LogLines();
    ASSERT_EQ(lines.size(), 3u);
    // The client's own account of the same fact, from the call's log line.
    const auto resumed = [&](std::size_t line) {
        return lines[line]
            .Get("calls")
            .items.at(0)
            .Get("attempts")
            .items.at(0)
            .Get("tls")
            .Get("resumed")
            .boolean;
    };
    EXPECT_FALSE(resumed(0));
    EXPECT_TRUE(resumed(1));
}

TEST_F(TlsTest, ThePolicySettingPutsEveryServerUnderTls) {
    ScopedEnvironment ca("SOAPCLIENT_TLS_CA_FILE", CaFile());
    ScopedEnvironment log("SOAPCLIENT_LOG", LogFile());
    ScriptedServer server(Answer(Reply("<doc/>")), TlsOptions(TestPki::Get().good));
    {
        // The address has no scheme here, so the setting alone turns TLS on.
        ScopedEnvironment policy("SOAPCLIENT_TLS", "1");
        HostBuffer buffer;
        EXPECT_EQ(Fetch(ServerText(server), buffer), 1) << buffer.Text();
        // Without a port a server under the policy is on 443 (where nothing listens here).
        HostBuffer noPort;
        EXPECT_EQ(Fetch("127.0.0.1", noPort), 0);
        EXPECT_EQ(LastAttempts().at(0).Get("port").number, 443);
    }
    {
        // A value the setting does not accept stops the call instead of counting as on or off. The
        // connection count stays at the 1 made under the valid policy above, so nothing was sent
        // in plain text either.
        ScopedEnvironment policy("SOAPCLIENT_TLS", "yes");
        HostBuffer buffer;
        EXPECT_EQ(Fetch(ServerText(server), buffer), 0);
        EXPECT_TRUE(buffer.Holds(Gbk(u"链接WebService服务器错误."))) << buffer.Text();
        EXPECT_EQ(LastAttempts().at(0).Get("reason").text, "TLS setting refused");
        EXPECT_EQ(server.ConnectionCount(), 1u);
    }
    // The policy is out of scope again, so port 443 now follows from the scheme alone.
    HostBuffer noPort;
    EXPECT_EQ(Fetch("https://127.0.0.1", noPort), 0);
    EXPECT_EQ(LastAttempts().at(0).Get("port").number, 443);
}

// Named for the thread cases, so that the ThreadSanitizer build runs it too.
TEST(ExportThreads, EightThreadsFetchOverTlsAtOnce) {
    // This test does not use the TlsTest fixture, so it makes and removes its own directory and
    // library.
    char pattern[] = "/tmp/emrclient-tls-threads-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string caFile = std::string(pattern) + "/ca.pem";
    TestPki::Get().WriteCaFile(caFile);
    // Set before the threads start, because changing the environment while other threads read it
    // is a data race.
    ScopedEnvironment ca("SOAPCLIENT_TLS_CA_FILE", HostFilePath(caFile));
    HostLibrary library;
    ScriptedServer server(AnswerThenClose(Reply("<doc/>")), TlsOptions(TestPki::Get().good));
    const std::string text = HttpsText(server);
    constexpr int kThreads = 8;
    constexpr int kRounds = 3;
    // Counts successes, so a fetch that fails in any way is missing from the expected 8 * 3 = 24.
    std::atomic<int> whole{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                // The library and server are shared by the threads, while each fetch has its own
                // buffer.
                HostBuffer buffer;
                if (library.InitParser3()(text.c_str(), "", "R1", "3", buffer.data()) == 1 &&
                    buffer.Holds("<doc/>")) {
                    ++whole;
                }
            }
        });
    }
    // The threads hold references to this function's locals, so they are joined before the count
    // is read and the CA file removed.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(whole.load(), kThreads * kRounds);
    std::remove(caFile.c_str());
    ::rmdir(pattern);
}

}  // namespace
}  // namespace emrclient::testing
