// SPDX-License-Identifier: Apache-2.0
// Web-service calls over HTTPS, each side by side with a client doing the same TLS work, in the
// same run, served by the scripted loopback server speaking TLS with the test certificates (the
// CA written to a temporary file that SOAPCLIENT_TLS_CA_FILE names, as an administrator would):
// - TlsCall: WebServiceClient::Call with a small reply over a resumed session (the process's
//   cache holds the server's), against RawTlsCall: OpenSSL used directly, which on a fresh TCP
//   connection resumes the session it saved from its previous one, sends the same request
//   bytes, reads the Content-Length-framed reply and closes. Goal: 1.3x.
// - FullHandshakeCall: Call after ForgetTlsSessions, so each call pays a full handshake and,
//   as the first call of a process does, the loading of the roots (the system's and the CA
//   file's), against CurlCall: curl in a fresh process per call sending the same request, its
//   start included. Goal: 1.0x. Context only, for where the time goes: RootsLoadedCall, a full
//   handshake with the roots still loaded (see RootsLoadedRotation); RootsLoad, the roots
//   loaded into a fresh SSL_CTX as the library loads them, and CaFileLoad, the CA file alone
//   as curl --cacert loads it; RawFullHandshakeCall, the OpenSSL client without a saved
//   session; CurlVersion, curl started only to print its version.
// - LargeTlsCall: Call whose reply carries a 16 MiB return value over a resumed session,
//   against LargePlainCall, the same call over plain TCP from the same kind of server.
//   Goal: 1.5x.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <openssl/objects.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ace/Init_ACE.h>
#include <xercesc/util/PlatformUtils.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "document_generator.h"
#include "platform/settings.h"
#include "platform/tls_stream.h"
#include "ratio_report.h"
#include "soap/web_service_client.h"
#include "support/scripted_replies.h"
#include "support/scripted_server.h"
#include "support/test_certificates.h"

namespace {

using emrclient::testing::ScriptedServer;

constexpr std::size_t kLarge = 16 << 20;
const std::string kPath = "/wsORDO/wsORDO.dll?Handler=BaseEMRService";
const char* const kSmallReturnValue = "<root><intime>2024-03-01</intime></root>";

// The temporary folder of the CA file and curl's request body; main makes it.
std::string& Folder() {
    static std::string folder;
    return folder;
}

std::string CaFile() {
    return Folder() + "/ca.pem";
}

std::string BodyFile() {
    return Folder() + "/request.body";
}

ScriptedServer::Options ServerOptions(bool tls) {
    ScriptedServer::Options options;
    options.lifetime = std::chrono::minutes(20);
    options.quietTime = std::chrono::milliseconds(2);
    if (tls) {
        options.tls = emrclient::testing::ServerSetupFor(emrclient::testing::TestPki::Get().good);
    }
    return options;
}

struct CallSetup {
    std::string reply;
    std::string request;
    std::unique_ptr<ScriptedServer> server;
    emrclient::ParamMap params{{u"bstrResidenceNo", u"ZY2024000123"}, {u"lngType", u"6"}};

    std::u16string Url() const {
        const std::string url = server->Url(kPath);
        return std::u16string(url.begin(), url.end());
    }
};

// Each comparison's side has a server of its own, so that the handshakes each side made can
// be checked (resumed or not) and one side's saved session is never the other's.
std::unique_ptr<CallSetup> MakeCall(const std::string& returnValue,
                                    ScriptedServer::Options options) {
    auto made = std::make_unique<CallSetup>();
    made->reply =
        emrclient::testing::HttpResponse(emrclient::testing::SoapResponse("GetXml", returnValue));
    made->server = std::make_unique<ScriptedServer>(emrclient::testing::Answer(made->reply),
                                                    std::move(options));
    // The request bytes the client sends (decrypted by the server), for the others to send.
    emrclient::WebServiceClient client(made->Url(), u"urn:wsORDO");
    client.Call(u"GetXml", made->params);
    made->server->WaitForRequests(1, std::chrono::seconds(10));
    made->request = made->server->Requests().at(0);
    return made;
}

CallSetup& TlsCall() {
    static auto setup = MakeCall(kSmallReturnValue, ServerOptions(true));
    return *setup;
}

CallSetup& RawTlsCall() {
    static auto setup = MakeCall(kSmallReturnValue, ServerOptions(true));
    return *setup;
}

CallSetup& FullHandshakeCall() {
    static auto setup = MakeCall(kSmallReturnValue, ServerOptions(true));
    return *setup;
}

CallSetup& RawFullHandshakeCall() {
    static auto setup = MakeCall(kSmallReturnValue, ServerOptions(true));
    return *setup;
}

CallSetup& CurlCall() {
    static auto setup = MakeCall(kSmallReturnValue, ServerOptions(true));
    return *setup;
}

// A record document of 16 MiB as the return value, escaped in the envelope.
CallSetup& LargeTlsCall() {
    static auto setup = MakeCall(emrclient::bench::ReadingLines(kLarge), ServerOptions(true));
    return *setup;
}

CallSetup& LargePlainCall() {
    static auto setup = MakeCall(emrclient::bench::ReadingLines(kLarge), ServerOptions(false));
    return *setup;
}

// Whether every connection the server accepted from connection `from` on completed its
// handshake, resumed or not as asked, and there was one.
bool HandshakesWere(const ScriptedServer& server, std::size_t from, bool resumed) {
    server.WaitForRequests(server.ConnectionCount(), std::chrono::seconds(10));
    const std::vector<emrclient::testing::TlsHandshake> all = server.Handshakes();
    for (std::size_t index = from; index < all.size(); ++index) {
        if (!all[index].completed || all[index].resumed != resumed) {
            return false;
        }
    }
    return all.size() > from;
}

// The protocol of the server's latest handshake, for the report.
std::string LatestProtocol(const ScriptedServer& server) {
    const std::vector<emrclient::testing::TlsHandshake> all = server.Handshakes();
    return all.empty() ? std::string("none") : all.back().protocol;
}

// ---- The library's side.

void RunCalls(benchmark::State& state, CallSetup& setup, bool resumed) {
    emrclient::WebServiceClient client(setup.Url(), u"urn:wsORDO");
    // Another benchmark may have emptied the cache; this call fills it again.
    client.Call(u"GetXml", setup.params);
    const std::size_t from = setup.server->ConnectionCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(client.Call(u"GetXml", setup.params));
    }
    if (!HandshakesWere(*setup.server, from, resumed)) {
        state.SkipWithError(resumed ? "a call did not resume" : "a call resumed");
    }
}

void BM_TlsCall(benchmark::State& state) {
    RunCalls(state, TlsCall(), true);
}

// Full handshakes with the roots loaded. ForgetTlsSessions drops the roots with the sessions
// and the library has no way to forget a session alone, but its cache keeps the sessions of
// settings::kTlsSavedSessions servers: calls going round one server more than that find none
// saved for the server they call. A single server issuing no tickets would leave nothing to
// resume too, but then nothing quickly acknowledges the client's Finished, and the request
// written behind it (Nagle's algorithm) waits for the server's delayed ACK: a figure of that
// wait, not of the handshake.
struct Rotation {
    std::vector<std::unique_ptr<ScriptedServer>> servers;
    std::size_t next = 0;
};

Rotation& RootsLoadedRotation() {
    static Rotation rotation = [] {
        Rotation made;
        const std::string reply = emrclient::testing::HttpResponse(
            emrclient::testing::SoapResponse("GetXml", kSmallReturnValue));
        for (std::size_t count = 0; count <= emrclient::settings::kTlsSavedSessions; ++count) {
            made.servers.push_back(std::make_unique<ScriptedServer>(
                emrclient::testing::Answer(reply), ServerOptions(true)));
        }
        return made;
    }();
    return rotation;
}

void BM_RootsLoadedCall(benchmark::State& state) {
    Rotation& rotation = RootsLoadedRotation();
    const emrclient::ParamMap params{{u"bstrResidenceNo", u"ZY2024000123"}, {u"lngType", u"6"}};
    // The clients end with the run, before main ends the libraries they use.
    std::vector<std::unique_ptr<emrclient::WebServiceClient>> clients;
    std::vector<std::size_t> from;
    for (const auto& server : rotation.servers) {
        const std::string url = server->Url(kPath);
        clients.push_back(std::make_unique<emrclient::WebServiceClient>(
            std::u16string(url.begin(), url.end()), u"urn:wsORDO"));
        from.push_back(server->ConnectionCount());
    }
    auto call = [&] {
        emrclient::WebServiceClient& client = *clients[rotation.next];
        rotation.next = (rotation.next + 1) % clients.size();
        return client.Call(u"GetXml", params);
    };
    // Loads the roots, should another benchmark have dropped them.
    call();
    for (auto _ : state) {
        benchmark::DoNotOptimize(call());
    }
    for (std::size_t index = 0; index < rotation.servers.size(); ++index) {
        ScriptedServer& server = *rotation.servers[index];
        if (server.ConnectionCount() > from[index] && !HandshakesWere(server, from[index], false)) {
            state.SkipWithError("a call resumed");
            break;
        }
    }
}

void BM_LargeTlsCall(benchmark::State& state) {
    RunCalls(state, LargeTlsCall(), true);
}

void BM_LargePlainCall(benchmark::State& state) {
    CallSetup& setup = LargePlainCall();
    emrclient::WebServiceClient client(setup.Url(), u"urn:wsORDO");
    for (auto _ : state) {
        benchmark::DoNotOptimize(client.Call(u"GetXml", setup.params));
    }
}

// The figure of a call that finds nothing loaded, as the first of a process does. Dropping
// what the previous call loaded is the library stop's work, not a call's, so it is not timed.
void BM_FullHandshakeCall(benchmark::State& state) {
    CallSetup& setup = FullHandshakeCall();
    emrclient::WebServiceClient client(setup.Url(), u"urn:wsORDO");
    const std::size_t from = setup.server->ConnectionCount();
    for (auto _ : state) {
        state.PauseTiming();
        emrclient::platform::ForgetTlsSessions();
        state.ResumeTiming();
        benchmark::DoNotOptimize(client.Call(u"GetXml", setup.params));
    }
    if (!HandshakesWere(*setup.server, from, false)) {
        state.SkipWithError("a call resumed");
    }
}

// What the library's context loads (tls_context.cpp): the system's roots and the CA file's;
// without the system's (CaFileLoad), what curl --cacert loads.
void LoadRoots(benchmark::State& state, bool system) {
    const std::string caFile = CaFile();
    for (auto _ : state) {
        SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
        const bool loaded = ctx != nullptr &&
                            (!system || SSL_CTX_set_default_verify_paths(ctx) == 1) &&
                            SSL_CTX_load_verify_file(ctx, caFile.c_str()) == 1;
        state.PauseTiming();
        SSL_CTX_free(ctx);
        state.ResumeTiming();
        if (!loaded) {
            state.SkipWithError("the roots could not be loaded");
            break;
        }
    }
}

void BM_RootsLoad(benchmark::State& state) {
    LoadRoots(state, true);
}

void BM_CaFileLoad(benchmark::State& state) {
    LoadRoots(state, false);
}

// ---- OpenSSL used directly.

// A client context made once: the same roots and protocols as the library's.
class RawTlsClient {
  public:
    RawTlsClient() : ctx_(SSL_CTX_new(TLS_client_method())) {
        if (ctx_ == nullptr || SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION) != 1 ||
            SSL_CTX_set_default_verify_paths(ctx_) != 1 ||
            SSL_CTX_load_verify_file(ctx_, CaFile().c_str()) != 1) {
            std::fprintf(stderr, "tls_bench: no OpenSSL client context\n");
            std::abort();
        }
        SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_set_options(ctx_, SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_RENEGOTIATION);
    }
    ~RawTlsClient() {
        SSL_SESSION_free(saved_);
        SSL_CTX_free(ctx_);
    }
    RawTlsClient(const RawTlsClient&) = delete;
    RawTlsClient& operator=(const RawTlsClient&) = delete;

    // One exchange on a fresh connection, offering the session saved from the previous one when
    // resume is set; the reply, or nothing when the connection failed.
    std::optional<std::string> Exchange(std::uint16_t port, const std::string& request, bool resume,
                                        bool& resumed) {
        const int fd = Connect(port);
        if (fd < 0) {
            return std::nullopt;
        }
        SSL* ssl = SSL_new(ctx_);
        const unsigned char loopback[4] = {127, 0, 0, 1};
        std::optional<std::string> reply;
        if (ssl != nullptr &&
            X509_VERIFY_PARAM_set1_ip(SSL_get0_param(ssl), loopback, sizeof loopback) == 1 &&
            SSL_set_fd(ssl, fd) == 1 &&
            (!resume || saved_ == nullptr || SSL_set_session(ssl, saved_) == 1) &&
            SSL_connect(ssl) == 1) {
            std::size_t written = 0;
            if (SSL_write_ex(ssl, request.data(), request.size(), &written) == 1 &&
                written == request.size()) {
                reply = ReadReply(ssl);
            }
            resumed = SSL_session_reused(ssl) == 1;
            group_ = SSL_get_negotiated_group(ssl);
            // Read behind the reply's first bytes, a TLS 1.3 server's tickets have arrived by
            // now: the latest is what the next connection offers.
            if (SSL_SESSION* latest = SSL_get1_session(ssl)) {
                SSL_SESSION_free(saved_);
                saved_ = latest;
            }
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
        ::close(fd);
        return reply;
    }

    // The key exchange group of the latest handshake, as OpenSSL names it.
    std::string Group() const {
        const char* name = group_ != 0 ? OBJ_nid2sn(group_) : nullptr;
        return name != nullptr ? name : "unknown";
    }

  private:
    // Nagle's algorithm on, as on the library's socket.
    static int Connect(std::uint16_t port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    // The header block and the body its Content-Length announces.
    static std::optional<std::string> ReadReply(SSL* ssl) {
        std::string reply;
        std::size_t total = std::string::npos;
        char buffer[16384];
        while (reply.size() < total) {
            std::size_t count = 0;
            if (SSL_read_ex(ssl, buffer, sizeof buffer, &count) != 1) {
                return std::nullopt;
            }
            reply.append(buffer, count);
            if (total == std::string::npos) {
                const std::size_t end = reply.find("\r\n\r\n");
                if (end == std::string::npos) {
                    continue;
                }
                const std::size_t field = reply.find("Content-Length:");
                if (field == std::string::npos || field > end) {
                    return std::nullopt;
                }
                total = end + 4 +
                        std::strtoull(reply.c_str() + field + std::strlen("Content-Length:"),
                                      nullptr, 10);
            }
        }
        return reply;
    }

    SSL_CTX* ctx_;
    SSL_SESSION* saved_ = nullptr;
    int group_ = 0;
};

// The group the OpenSSL client's handshakes agreed on, for the report: every handshake here,
// resumed ones too, makes a key exchange in it on both ends.
std::string& RawGroup() {
    static std::string group = "unknown";
    return group;
}

void RunRawCalls(benchmark::State& state, CallSetup& setup, bool resume) {
    // A request the server timed out on before it was whole would have been captured short.
    if (setup.request.find("\r\n\r\n") == std::string::npos) {
        state.SkipWithError("no request captured");
        return;
    }
    RawTlsClient client;
    bool resumed = false;
    // The first connection's full handshake gives the session the loop resumes.
    if (!client.Exchange(setup.server->port(), setup.request, resume, resumed)) {
        state.SkipWithError("the first exchange failed");
        return;
    }
    for (auto _ : state) {
        std::optional<std::string> reply =
            client.Exchange(setup.server->port(), setup.request, resume, resumed);
        if (!reply || reply->size() != setup.reply.size() || resumed != resume) {
            state.SkipWithError(!reply || reply->size() != setup.reply.size()
                                    ? "reply not received whole"
                                    : "the session was not resumed as asked");
            break;
        }
        benchmark::DoNotOptimize(reply->data());
    }
    RawGroup() = client.Group();
}

void BM_RawTlsCall(benchmark::State& state) {
    RunRawCalls(state, RawTlsCall(), true);
}

void BM_RawFullHandshakeCall(benchmark::State& state) {
    RunRawCalls(state, RawFullHandshakeCall(), false);
}

// ---- curl, a fresh process per call.

std::optional<std::string> ProgramOnPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

// The header lines of a request, without its request line, one string each.
std::vector<std::string> HeaderLines(const std::string& request) {
    std::vector<std::string> lines;
    const std::size_t end = request.find("\r\n\r\n");
    std::size_t start = request.find("\r\n");
    while (start != std::string::npos && start < end) {
        start += 2;
        const std::size_t next = request.find("\r\n", start);
        lines.push_back(request.substr(start, next - start));
        start = next;
    }
    return lines;
}

bool StartsWithCaseless(const std::string& text, const char* prefix) {
    const std::size_t length = std::strlen(prefix);
    return text.size() >= length && strncasecmp(text.c_str(), prefix, length) == 0;
}

struct Curl {
    std::vector<std::string> call;
    std::vector<std::string> version;
    // How the request curl sent compares with the library's.
    std::string sameRequest;
};

// Nothing when curl is not installed or cannot speak HTTPS.
const std::optional<Curl>& CurlCommands() {
    static const std::optional<Curl> commands = []() -> std::optional<Curl> {
        const std::optional<std::string> curl = ProgramOnPath("curl");
        if (!curl) {
            return std::nullopt;
        }
        const std::optional<std::string> version =
            emrclient::bench::RunChild({*curl, "-q", "--version"});
        if (!version || version->find("https") == std::string::npos) {
            return std::nullopt;
        }
        CallSetup& setup = CurlCall();
        const std::string& request = setup.request;
        // The library sends a CR LF behind the body, and the scripted server waits its quiet
        // time for one; curl is given the same bytes as its body and the library's
        // Content-Length, so that it sends what the library sends and neither side waits.
        const std::string body = request.substr(request.find("\r\n\r\n") + 4);
        std::ofstream(BodyFile(), std::ios::binary) << body;
        Curl made;
        made.version = {*curl, "-q", "--version"};
        // -q first: no .curlrc; no proxy from the environment, as the library takes none.
        made.call = {*curl,           "-q", "--noproxy", "*",  "--tlsv1.2", "--cacert",
                     CaFile(),        "-s", "-S",        "-o", "/dev/null", "--data-binary",
                     "@" + BodyFile()};
        for (const std::string& line : HeaderLines(request)) {
            if (!StartsWithCaseless(line, "Host:")) {
                made.call.insert(made.call.end(), {"-H", line});
            }
        }
        // What curl adds of its own and the library does not send.
        for (const char* none : {"User-Agent:", "Accept:", "Expect:"}) {
            made.call.insert(made.call.end(), {"-H", none});
        }
        made.call.push_back(setup.server->Url(kPath));
        const std::size_t before = setup.server->ConnectionCount();
        if (!emrclient::bench::RunChild(made.call)) {
            return std::nullopt;
        }
        setup.server->WaitForRequests(before + 1, std::chrono::seconds(10));
        const std::string sent = setup.server->Requests().at(before);
        std::vector<std::string> ours = HeaderLines(request);
        std::vector<std::string> theirs = HeaderLines(sent);
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        const bool sameLine =
            sent.substr(0, sent.find("\r\n")) == request.substr(0, request.find("\r\n"));
        const bool sameBody =
            sent.substr(sent.find("\r\n\r\n")) == request.substr(request.find("\r\n\r\n"));
        made.sameRequest =
            sent == request ? "the same bytes as the library's"
            : sameLine && sameBody && ours == theirs
                ? "the library's request line, header lines (in curl's order) and body"
                : "NOT the library's request (" + std::to_string(sent.size()) + " bytes, " +
                      std::to_string(request.size()) + " the library's)";
        return made;
    }();
    return commands;
}

void RunChildren(benchmark::State& state, const std::vector<std::string>& command) {
    for (auto _ : state) {
        if (!emrclient::bench::RunChild(command)) {
            state.SkipWithError("curl failed");
            break;
        }
    }
}

void BM_CurlCall(benchmark::State& state) {
    const std::optional<Curl>& curl = CurlCommands();
    if (!curl) {
        state.SkipWithError("curl with HTTPS is not installed (scripts/setup)");
        return;
    }
    const std::size_t from = CurlCall().server->ConnectionCount();
    RunChildren(state, curl->call);
    if (!HandshakesWere(*CurlCall().server, from, false)) {
        state.SkipWithError("a curl call resumed or failed its handshake");
    }
}

void BM_CurlVersion(benchmark::State& state) {
    const std::optional<Curl>& curl = CurlCommands();
    if (!curl) {
        state.SkipWithError("curl with HTTPS is not installed (scripts/setup)");
        return;
    }
    RunChildren(state, curl->version);
}

std::string Milliseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
    return text;
}

std::string Microseconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
    return text;
}

void Summary(const emrclient::bench::BestTimeReporter& reporter) {
    using emrclient::bench::PrintRatio;
    const double call = reporter.Best("TlsCall");
    const double raw = reporter.Best("RawTlsCall");
    PrintRatio("Call / OpenSSL client, small reply over a resumed TLS session", call / raw, 1.3,
               Microseconds(call) + " / " + Microseconds(raw));

    const double full = reporter.Best("FullHandshakeCall");
    const double curl = reporter.Best("CurlCall");
    PrintRatio(
        "Call after ForgetTlsSessions (full handshake, roots loaded in it) / curl in a "
        "fresh process, small reply",
        full / curl, 1.0, Milliseconds(full) + " / " + Milliseconds(curl));
    const double loaded = reporter.Best("RootsLoadedCall");
    const double roots = reporter.Best("RootsLoad");
    const double caFile = reporter.Best("CaFileLoad");
    const double rawFull = reporter.Best("RawFullHandshakeCall");
    const double curlStart = reporter.Best("CurlVersion");
    PrintRatio("Call with a full handshake, the roots already loaded / curl in a fresh process",
               loaded / curl, 0, Milliseconds(loaded) + " / " + Milliseconds(curl));
    PrintRatio(
        "Call after ForgetTlsSessions / Call with a full handshake, the roots already "
        "loaded",
        full / loaded, 0,
        Milliseconds(full - loaded) + " more; loading the roots alone (RootsLoad) " +
            Milliseconds(roots) + ", the CA file alone (CaFileLoad, as curl --cacert) " +
            Milliseconds(caFile));
    PrintRatio(
        "Call with a full handshake, the roots already loaded / OpenSSL client with a "
        "full handshake",
        loaded / rawFull, 0, Milliseconds(loaded) + " / " + Milliseconds(rawFull));
    PrintRatio("curl --version / curl's call (its process start)", curlStart / curl, 0,
               Milliseconds(curlStart) + " / " + Milliseconds(curl));
    // Only for servers the run used: asking for another would make it now.
    if (!std::isnan(call) && !std::isnan(raw) && !std::isnan(curl)) {
        std::printf("reference: curl sent %s\n", CurlCommands()->sameRequest.c_str());
        std::printf("reference: protocols agreed: Call %s, OpenSSL client %s, curl %s\n",
                    LatestProtocol(*TlsCall().server).c_str(),
                    LatestProtocol(*RawTlsCall().server).c_str(),
                    LatestProtocol(*CurlCall().server).c_str());
        std::printf(
            "reference: key exchange group of the OpenSSL client (OpenSSL's "
            "configuration on this machine chooses it): %s\n",
            RawGroup().c_str());
    }

    const double largeTls = reporter.Best("LargeTlsCall");
    const double largePlain = reporter.Best("LargePlainCall");
    PrintRatio("Call with a 16 MiB return value over TLS / over plain TCP", largeTls / largePlain,
               1.5, Milliseconds(largeTls) + " / " + Milliseconds(largePlain));
}

}  // namespace

BENCHMARK(BM_TlsCall)->Name("TlsCall")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RawTlsCall)->Name("RawTlsCall")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FullHandshakeCall)
    ->Name("FullHandshakeCall")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// curl's time is its child's, not this process's CPU time: real time decides the iterations.
BENCHMARK(BM_CurlCall)->Name("CurlCall")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RootsLoadedCall)
    ->Name("RootsLoadedCall")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_RootsLoad)->Name("RootsLoad")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CaFileLoad)->Name("CaFileLoad")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawFullHandshakeCall)
    ->Name("RawFullHandshakeCall")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_CurlVersion)->Name("CurlVersion")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LargeTlsCall)->Name("LargeTlsCall")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LargePlainCall)->Name("LargePlainCall")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    char folder[] = "/tmp/emrclient-tls-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        std::perror("tls_bench: mkdtemp");
        return 1;
    }
    Folder() = folder;
    emrclient::testing::TestPki::Get().WriteCaFile(CaFile());
    // Read at every call, as the library reads its settings; set before the first.
    ::setenv("SOAPCLIENT_TLS_CA_FILE", CaFile().c_str(), 1);
    xercesc::XMLPlatformUtils::Initialize();
    ACE::init();
    int status = emrclient::bench::RunBenchmarks(argc, argv, Summary);
    ACE::fini();
    xercesc::XMLPlatformUtils::Terminate();
    ::unlink(BodyFile().c_str());
    ::unlink(CaFile().c_str());
    ::rmdir(folder);
    return status;
}
