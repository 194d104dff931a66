// SPDX-License-Identifier: Apache-2.0
// The scripted server over TLS and the certificates made for it, seen from a plain OpenSSL
// client: the library's own TLS tests rely on both, so what they observe must be what a
// client really meets.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/openssl_pointer.h"
#include "support/scripted_server.h"
#include "support/tcp_socket.h"
#include "support/test_certificates.h"

namespace emrclient::testing {
namespace {

using Clock = std::chrono::steady_clock;
// Bounds every wait in these tests: the client's socket timeouts and the waits for requests. The
// hanging-connection test compares against half of it, 5 seconds, so an end reached by the
// socket's own 10-second timeout cannot pass for one the server made.
constexpr std::chrono::seconds kWaitLimit{10};

// Ten bytes but eight characters, since the middle character takes three bytes in UTF-8, so a
// length counted in characters would show. It must stay above kRequest, which is built from it
// during the same static initialisation.
const std::string kBody = "<a>\xe4\xb8\xad</a>";
// With the CR LF the client under test sends behind the body.
const std::string kRequest =
    "POST /wsORDO/wsORDO.dll HTTP/1.1\r\nHost: 127.0.0.1\r\n"
    "Content-Length: " +
    std::to_string(kBody.size()) + "\r\n\r\n" + kBody + "\r\n";
// Gives no Content-Length, so nothing in the head tells the client where the body stops.
const std::string kEndlessHead = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n\r\n";

// The length counts the bytes of body, whatever they hold: echoing kRequest wraps its head, its
// body and the trailing CR LF as one body.
std::string Reply(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Answers with the request it read, so the client sees what the server decrypted.
ConnectionScript Echo() {
    return AnswerWith([](const std::string& request) { return Reply(request); });
}

using Context = OpenSslPointer<SSL_CTX, SSL_CTX_free>;
using Session = OpenSslPointer<SSL_SESSION, SSL_SESSION_free>;
using Connection = OpenSslPointer<SSL, SSL_free>;
using Bio = OpenSslPointer<BIO, BIO_free_all>;

// The client's writes go through OpenSSL's socket BIO, which raises SIGPIPE once the server has
// closed. It is blocked on the test's thread only while a client lives, after the server's
// threads have started, so that a SIGPIPE of the server's own would still end the test.
class SigpipeBlocked {
  public:
    // Changes the mask of the calling thread alone and keeps the old one for the destructor, which
    // therefore has to run on the same thread. Threads started while this lives inherit the
    // blocked signal, so a server must be constructed before its client.
    SigpipeBlocked() {
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, &previous_);
    }
    ~SigpipeBlocked() {
        // A SIGPIPE raised while blocked stays pending and would end the process as soon as the
        // old mask is back, so it is consumed first. If SIGPIPE was already blocked before this
        // object, a pending one is left to whoever blocked it.
        if (!sigismember(&previous_, SIGPIPE)) {
            sigset_t pipe;
            sigemptyset(&pipe);
            sigaddset(&pipe, SIGPIPE);
            timespec none{0, 0};
            // The zero timeout makes this a poll: it takes what is pending and stops at the first
            // call that finds nothing.
            while (sigtimedwait(&pipe, nullptr, &none) == SIGPIPE) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeBlocked(const SigpipeBlocked&) = delete;
    SigpipeBlocked& operator=(const SigpipeBlocked&) = delete;

  private:
    sigset_t previous_;
};

// The client trusts the CA through the file a client's CA-file setting names.
std::string CaFile() {
    // Written once, on the first call, and shared by the clients after that. The process id in the
    // name keeps test processes running side by side from overwriting each other's CA.
    static const std::string path = [] {
        std::string file =
            ::testing::TempDir() + "emrclient-tls-test-ca-" + std::to_string(::getpid()) + ".pem";
        TestPki::Get().WriteCaFile(file);
        return file;
    }();
    return path;
}

struct ClientSetup {
    // The name or address the certificate must be for; sent as server name when a name.
    std::string host = "127.0.0.1";
    // Abort the handshake when the certificate does not verify; otherwise go on and only
    // record the verification's result.
    bool verifyPeer = true;
    int minVersion = TLS1_2_VERSION;
    // Zero sets no upper limit, so OpenSSL offers up to the highest version it supports.
    int maxVersion = 0;
    // -1: OpenSSL's default.
    int securityLevel = -1;
    // Borrowed, null for a full handshake. It has to stay valid until the Client is constructed,
    // as SSL_set_session takes a reference of its own there.
    SSL_SESSION* session = nullptr;
};

// What one Client::Read came to. Data means reading may go on; each other value is final for the
// connection.
enum class End { Data, CloseNotify, UnexpectedEof, Reset, Other };

// Turns the value into text so that a failed comparison prints words instead of a number. The
// switch has no default, which lets the compiler warn when an enumerator is added without a name.
const char* NameOf(End end) {
    switch (end) {
        case End::Data:
            return "data";
        case End::CloseNotify:
            return "close_notify";
        case End::UnexpectedEof:
            return "end without close_notify";
        case End::Reset:
            return "reset";
        case End::Other:
            return "other failure";
    }
    return "?";
}

// A blocking TLS client for one connection. The constructor connects TCP, Handshake starts TLS,
// and Write and Read come after that. healthy_ follows the connection through these calls and
// decides whether the destructor still sends a close_notify.
class Client {
  public:
    // Stops after the TCP connect and sends no hello, which the test of a silent client relies on.
    // A failed connect is reported here and makes Handshake return false.
    Client(const ScriptedServer& server, const ClientSetup& setup) {
        context_.reset(SSL_CTX_new(TLS_client_method()));
        SSL_CTX* ctx = context_.get();
        EXPECT_EQ(SSL_CTX_load_verify_file(ctx, CaFile().c_str()), 1);
        // With SSL_VERIFY_NONE the chain and the name are still checked and the result kept, but a
        // failure does not stop the handshake.
        SSL_CTX_set_verify(ctx, setup.verifyPeer ? SSL_VERIFY_PEER : SSL_VERIFY_NONE, nullptr);
        SSL_CTX_set_min_proto_version(ctx, setup.minVersion);
        SSL_CTX_set_max_proto_version(ctx, setup.maxVersion);
        if (setup.securityLevel >= 0) {
            SSL_CTX_set_security_level(ctx, setup.securityLevel);
        }
        // The connection copies its settings from the context at this point, so the verification
        // mode, versions and security level must be set before it.
        ssl_.reset(SSL_new(ctx));
        in_addr address{};
        if (inet_pton(AF_INET, setup.host.c_str(), &address) == 1) {
            X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_.get()), setup.host.c_str());
        } else {
            SSL_set1_host(ssl_.get(), setup.host.c_str());
            SSL_set_tlsext_host_name(ssl_.get(), setup.host.c_str());
        }
        if (setup.session) {
            SSL_set_session(ssl_.get(), setup.session);
        }

        // Without these limits a server that neither answers nor closes would block the test
        // forever. A read that runs into the limit comes back from Read as End::Other.
        timeval limit{kWaitLimit.count(), 0};
        setsockopt(socket_.fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        setsockopt(socket_.fd(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(server.port());
        // The connection goes to the server's address, not to setup.host, so a client can ask for
        // "localhost" or a name the certificate lacks and still reach the same server.
        inet_pton(AF_INET, server.address().c_str(), &peer.sin_addr);
        connected_ = ::connect(socket_.fd(), reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0;
        EXPECT_TRUE(connected_) << "connect: " << std::strerror(errno);
        // The BIO made here does not own the descriptor; socket_ closes it.
        SSL_set_fd(ssl_.get(), socket_.fd());
    }

    ~Client() {
        // A close_notify only on a connection still whole, as a client closing after a reply.
        if (healthy_) {
            // One call sends the close_notify and does not wait for the server's.
            SSL_shutdown(ssl_.get());
        }
    }

    bool Handshake() {
        ERR_clear_error();
        // healthy_ turns true here and nowhere else; a failed Write or a Read without data clears
        // it for good. On failure the error queue is emptied, but VerifyResult still tells why a
        // certificate was refused.
        healthy_ = connected_ && SSL_connect(ssl_.get()) == 1;
        if (!healthy_) {
            ERR_clear_error();
        }
        return healthy_;
    }

    long VerifyResult() const { return SSL_get_verify_result(ssl_.get()); }
    bool Resumed() const { return SSL_session_reused(ssl_.get()) == 1; }
    std::string Protocol() const { return SSL_get_version(ssl_.get()); }
    // The returned Session holds a reference of its own and may outlive the client. Under TLS 1.3
    // it should be taken after a read, because the ticket that allows resumption arrives behind
    // the handshake.
    Session SavedSession() const { return Session(SSL_get1_session(ssl_.get())); }
    int fd() const { return socket_.fd(); }

    // Computed from the peer's certificate another way than TestPki does it: from the
    // certificate's own SubjectPublicKeyInfo, encoded by a base64 BIO.
    std::string PeerPin() const {
        X509* peer = SSL_get0_peer_certificate(ssl_.get());
        if (!peer) {
            return "no certificate";
        }
        unsigned char* der = nullptr;
        // With der null, OpenSSL allocates the buffer and leaves it to the caller to free.
        int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(peer), &der);
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int digestLength = 0;
        EVP_Digest(der, static_cast<std::size_t>(length), digest, &digestLength, EVP_sha256(),
                   nullptr);
        OPENSSL_free(der);
        Bio base64(BIO_new(BIO_f_base64()));
        // Without this flag the encoder puts line breaks into its output, and the text would
        // differ from the pin by them.
        BIO_set_flags(base64.get(), BIO_FLAGS_BASE64_NO_NL);
        // BIO_push returns its first argument, so memory points at the head of the chain, the
        // base64 filter: writes to it are encoded, and BIO_next reaches the memory BIO behind.
        // base64 owns the whole chain. The flush matters because a 32-byte digest leaves two bytes
        // after ten groups of three, which are encoded only then.
        BIO* memory = BIO_push(base64.get(), BIO_new(BIO_s_mem()));
        BIO_write(memory, digest, static_cast<int>(digestLength));
        (void)BIO_flush(memory);
        char* text = nullptr;
        // The text points into the memory BIO and has no terminator, so it is copied by length
        // before the chain is freed.
        long size = BIO_get_mem_data(BIO_next(memory), &text);
        return std::string(text, static_cast<std::size_t>(size));
    }

    bool Write(const std::string& bytes) {
        std::size_t written = 0;
        ERR_clear_error();
        // OpenSSL's partial writes are not enabled, so success means all the bytes were taken,
        // split into several records when they exceed one.
        bool done = SSL_write_ex(ssl_.get(), bytes.data(), bytes.size(), &written) == 1 &&
                    written == bytes.size();
        healthy_ = healthy_ && done;
        return done;
    }

    // One read: the bytes of one TLS record at most, or how the connection ended.
    End Read(std::string& bytes) {
        // The largest plaintext a TLS record can carry, so a record is never split over two reads.
        // The test of a reply sent in pieces compares reads with records on that ground.
        char buffer[16384];
        std::size_t count = 0;
        ERR_clear_error();
        // Cleared so that an ECONNRESET left by an earlier call is not taken for this read's
        // result.
        errno = 0;
        int result = SSL_read_ex(ssl_.get(), buffer, sizeof buffer, &count);
        if (result == 1) {
            bytes.assign(buffer, count);
            return End::Data;
        }
        // Holds for an orderly close_notify too: once reading has ended, the destructor sends
        // nothing more.
        healthy_ = false;
        int error = SSL_get_error(ssl_.get(), result);
        int systemError = errno;
        // The reason is peeked before the queue is emptied, since it alone tells a missing
        // close_notify from other protocol errors.
        unsigned long reason = ERR_GET_REASON(ERR_peek_error());
        ERR_clear_error();
        if (error == SSL_ERROR_ZERO_RETURN) {
            return End::CloseNotify;
        }
        if (error == SSL_ERROR_SSL && reason == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
            return End::UnexpectedEof;
        }
        if (error == SSL_ERROR_SYSCALL && systemError == ECONNRESET) {
            return End::Reset;
        }
        return End::Other;
    }

    // Reads until size bytes have come or the connection ends.
    std::string ReadUpTo(std::size_t size) {
        // Adds whole reads, so the result can be longer than size. It is shorter when the
        // connection ended first, which callers notice by its length or content.
        std::string all;
        std::string piece;
        while (all.size() < size && Read(piece) == End::Data) {
            all += piece;
        }
        return all;
    }

    // The reply to kRequest from Echo.
    bool RoundTrip() {
        return Write(kRequest) && ReadUpTo(Reply(kRequest).size()) == Reply(kRequest);
    }

  private:
    // Declared first so that it is destroyed last: SIGPIPE stays blocked until the TLS objects and
    // the socket are gone.
    SigpipeBlocked sigpipeBlocked_;
    Socket socket_;
    Context context_;
    Connection ssl_;
    bool connected_ = false;
    bool healthy_ = false;
};

// Stop() cannot end a connection the server has not accepted yet.
bool WaitForConnection(const ScriptedServer& server) {
    Clock::time_point until = Clock::now() + kWaitLimit;
    while (server.ConnectionCount() == 0) {
        if (Clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

ScriptedServer::Options TlsOptions(const TestIdentity& identity) {
    ScriptedServer::Options options;
    options.tls = ServerSetupFor(identity);
    return options;
}

TEST(TlsTestServer, CertificatesVerifyAsMadeAndThePinsAreTheClientsOwn) {
    struct Case {
        const char* what;
        const TestIdentity TestPki::*identity;
        const char* serverAddress;
        const char* host;
        long verifyResult;
    };
    // Each row is run twice against one server, first with a verifying client and then with one
    // that goes on regardless. For "another server's, by name" the first handshake fails with the
    // hostname mismatch, and the second completes, records the same code and sends "localhost".
    const Case cases[] = {
        {"good, for its address", &TestPki::good, "127.0.0.1", "127.0.0.1", X509_V_OK},
        {"good, for localhost", &TestPki::good, "127.0.0.1", "localhost", X509_V_OK},
        {"good, for a standby's address", &TestPki::good, "127.0.0.3", "127.0.0.3", X509_V_OK},
        {"another server's, by address", &TestPki::wrongName, "127.0.0.1", "127.0.0.1",
         X509_V_ERR_IP_ADDRESS_MISMATCH},
        {"another server's, by name", &TestPki::wrongName, "127.0.0.1", "localhost",
         X509_V_ERR_HOSTNAME_MISMATCH},
        {"expired", &TestPki::expired, "127.0.0.1", "127.0.0.1", X509_V_ERR_CERT_HAS_EXPIRED},
        {"self-signed", &TestPki::selfSigned, "127.0.0.1", "127.0.0.1",
         X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT},
    };
    const TestPki& pki = TestPki::Get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TestIdentity& identity = pki.*c.identity;
        const bool verifies = c.verifyResult == X509_V_OK;
        const std::string serverName = inet_addr(c.host) == INADDR_NONE ? c.host : "";
        ScriptedServer::Options options = TlsOptions(identity);
        options.address = c.serverAddress;
        ScriptedServer server(Echo(), options);
        EXPECT_EQ(server.Url("/x"), "https://" + std::string(c.serverAddress) + ":" +
                                        std::to_string(server.port()) + "/x");

        // A verifying client goes on only with a certificate it can trust.
        ClientSetup setup;
        setup.host = c.host;
        {
            Client client(server, setup);
            EXPECT_EQ(client.Handshake(), verifies);
            EXPECT_EQ(client.VerifyResult(), c.verifyResult)
                << X509_verify_cert_error_string(client.VerifyResult());
            if (verifies) {
                EXPECT_TRUE(client.RoundTrip());
            }
        }
        // One that does not verify still sees the certificate, and takes its pin.
        setup.verifyPeer = false;
        {
            Client client(server, setup);
            ASSERT_TRUE(client.Handshake());
            EXPECT_EQ(client.VerifyResult(), c.verifyResult);
            EXPECT_EQ(client.PeerPin(), identity.pin);
            EXPECT_TRUE(client.RoundTrip());
        }

        // A connection whose handshake failed counts as well, with an empty request, so two are
        // awaited in every row. Index 0 is the verifying client, index 1 the other.
        ASSERT_TRUE(server.WaitForRequests(2, kWaitLimit));
        std::vector<TlsHandshake> handshakes = server.Handshakes();
        ASSERT_EQ(handshakes.size(), 2u);
        EXPECT_EQ(handshakes[0].completed, verifies);
        if (verifies) {
            EXPECT_EQ(handshakes[0].serverName, serverName);
            EXPECT_EQ(server.Requests()[0], kRequest);
        } else {
            // The client said why it stopped, and the server heard it.
            EXPECT_NE(handshakes[0].failure.find("alert"), std::string::npos)
                << handshakes[0].failure;
            EXPECT_EQ(server.Requests()[0], "");
        }
        EXPECT_TRUE(handshakes[1].completed);
        EXPECT_FALSE(handshakes[1].resumed);
        EXPECT_EQ(handshakes[1].protocol, "TLSv1.3");
        EXPECT_EQ(handshakes[1].serverName, serverName);
        EXPECT_EQ(handshakes[1].failure, "");
        EXPECT_EQ(server.Requests()[1], kRequest);
    }

    std::set<std::string> pins;
    for (const TestIdentity* identity :
         {&pki.ca, &pki.good, &pki.wrongName, &pki.expired, &pki.selfSigned}) {
        // A SHA-256 digest has 32 bytes, which base64 turns into 44 characters, padding included.
        EXPECT_EQ(identity->pin.size(), 44u) << identity->pin;
        pins.insert(identity->pin);
    }
    EXPECT_EQ(pins.size(), 5u) << "each certificate has a key of its own";
}

TEST(TlsTestServer, ResumesASavedSessionWhenItOffersResumption) {
    struct Case {
        const char* what;
        int protocol;
        const char* protocolName;
        bool resumption;
    };
    const Case cases[] = {
        {"TLS 1.2", TLS1_2_VERSION, "TLSv1.2", true},
        {"TLS 1.3", TLS1_3_VERSION, "TLSv1.3", true},
        {"TLS 1.2, no resumption", TLS1_2_VERSION, "TLSv1.2", false},
        {"TLS 1.3, no resumption", TLS1_3_VERSION, "TLSv1.3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer::Options options = TlsOptions(TestPki::Get().good);
        options.tls->resumption = c.resumption;
        ScriptedServer server(Echo(), options);
        ClientSetup setup;
        // Equal limits pin the version, so each row tests the resumption of that protocol alone.
        setup.minVersion = setup.maxVersion = c.protocol;

        // Lives outside the first client's block because the second client is set up with the
        // pointer it owns.
        Session saved;
        {
            Client first(server, setup);
            ASSERT_TRUE(first.Handshake());
            // A TLS 1.3 session ticket comes after the handshake, before the reply.
            ASSERT_TRUE(first.RoundTrip());
            saved = first.SavedSession();
        }
        setup.session = saved.get();
        {
            Client second(server, setup);
            ASSERT_TRUE(second.Handshake());
            // A server that does not resume falls back to a full handshake, so the second
            // connection succeeds in all rows and differs just in this flag.
            EXPECT_EQ(second.Resumed(), c.resumption);
            EXPECT_EQ(second.Protocol(), c.protocolName);
            EXPECT_TRUE(second.RoundTrip());
        }

        ASSERT_TRUE(server.WaitForRequests(2, kWaitLimit));
        std::vector<TlsHandshake> handshakes = server.Handshakes();
        ASSERT_EQ(handshakes.size(), 2u);
        EXPECT_FALSE(handshakes[0].resumed);
        EXPECT_EQ(handshakes[1].resumed, c.resumption);
        for (const TlsHandshake& handshake : handshakes) {
            EXPECT_TRUE(handshake.completed);
            EXPECT_EQ(handshake.protocol, c.protocolName);
        }
    }
}

TEST(TlsTestServer, AServerOfTls11OnlyMeetsOnlyAClientThatAllowsIt) {
    struct Case {
        const char* what;
        int minVersion;
        int securityLevel;
        bool completes;
    };
    // The first two rows differ in the security level alone, the first and third in the lowest
    // version alone, so each refusal has one cause.
    const Case cases[] = {
        {"a client of TLS 1.1 at security level 0", TLS1_1_VERSION, 0, true},
        {"a client of TLS 1.1 at OpenSSL's default level", TLS1_1_VERSION, -1, false},
        {"a client of TLS 1.2 and later", TLS1_2_VERSION, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer::Options options = TlsOptions(TestPki::Get().good);
        options.tls->minVersion = TlsProtocol::Tls1_0;
        options.tls->maxVersion = TlsProtocol::Tls1_1;
        ScriptedServer server(Echo(), options);
        ClientSetup setup;
        // The upper limit stays open: the client offers newer versions too, and the server's
        // maximum brings the first row down to TLS 1.1.
        setup.minVersion = c.minVersion;
        setup.securityLevel = c.securityLevel;
        {
            Client client(server, setup);
            ASSERT_EQ(client.Handshake(), c.completes);
            if (c.completes) {
                EXPECT_EQ(client.Protocol(), "TLSv1.1");
                EXPECT_EQ(client.VerifyResult(), X509_V_OK);
                EXPECT_TRUE(client.RoundTrip());
            }
        }
        ASSERT_TRUE(server.WaitForRequests(1, kWaitLimit));
        TlsHandshake handshake = server.Handshakes().at(0);
        EXPECT_EQ(handshake.completed, c.completes) << handshake.failure;
        EXPECT_EQ(handshake.protocol, c.completes ? "TLSv1.1" : "");
    }
}

TEST(TlsTestServer, EndsTheReplyAsScripted) {
    const std::string reply = Reply("<record>\xe4\xb8\xad</record>");
    struct Case {
        const char* what;
        ConnectionScript script;
        std::vector<std::string> reads;
        End end;
        // The server waits for the client to close after ending its sending side.
        bool holds;
    };
    // The numbers given to AnswerInPieces are offsets into the reply, not lengths: {7, 20} cuts it
    // into bytes 0 to 6, 7 to 19 and the rest, hence substr(7, 13) for the second piece.
    const Case cases[] = {
        {"close_notify, then FIN", AnswerThenClose(reply), {reply}, End::CloseNotify, false},
        {"FIN without close_notify",
         AnswerThenCloseWithoutNotify(reply),
         {reply},
         End::UnexpectedEof,
         false},
        {"cut off without close_notify",
         AnswerCutOffWithoutNotify(reply, 10),
         {reply.substr(0, 10)},
         End::UnexpectedEof,
         false},
        {"pieces in records of their own",
         AnswerInPieces(reply, {7, 20}).Close(),
         {reply.substr(0, 7), reply.substr(7, 13), reply.substr(20)},
         End::CloseNotify,
         false},
        {"reset", ConnectionScript().Reset(), {}, End::Reset, false},
        {"sending side shut, connection held",
         ConnectionScript().Send(reply).ShutdownWrite(),
         {reply},
         End::CloseNotify,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer server(c.script, TlsOptions(TestPki::Get().good));
        {
            Client client(server, ClientSetup());
            ASSERT_TRUE(client.Handshake());
            ASSERT_TRUE(client.Write(kRequest));
            std::vector<std::string> reads;
            std::string piece;
            End end;
            while ((end = client.Read(piece)) == End::Data) {
                reads.push_back(piece);
            }
            EXPECT_EQ(reads, c.reads);
            EXPECT_STREQ(NameOf(end), NameOf(c.end));
            if (c.end != End::Reset) {
                // Behind the close_notify, if any, the TCP stream ends too.
                char byte;
                // Reads the socket beneath TLS, where 0 means the server's FIN has come and no
                // bytes are left. After a reset there is no such orderly end to look for.
                EXPECT_EQ(::recv(client.fd(), &byte, 1, 0), 0);
            }
            if (c.holds) {
                // Asked while the client is still open, so the server cannot have seen it close
                // yet.
                EXPECT_FALSE(server.WaitForClientClose(0, std::chrono::milliseconds(0)));
            }
        }
        // The client is gone by now. A server holding the connection gets time to notice that; in
        // the other rows the server ended the connection itself, so it has no client close to
        // report and no wait is needed.
        EXPECT_EQ(server.WaitForClientClose(0, c.holds ? kWaitLimit : std::chrono::seconds(0)),
                  c.holds);
        EXPECT_EQ(server.Requests().at(0), kRequest);
    }
}

TEST(TlsTestServer, EndsAHangingConnectionWhenStoppedOrAtTheEndOfItsLifetime) {
    struct Case {
        const char* what;
        ConnectionScript script;
        // The client does its handshake and sends a request, then reads no more; otherwise
        // it sends no hello at all.
        bool handshakes;
        // Stopped by Stop(); otherwise by the end of a short lifetime.
        bool stopped;
    };
    const Case cases[] = {
        {"a client without hello, stopped", NeverAnswer(), false, true},
        {"a client without hello, lifetime over", NeverAnswer(), false, false},
        {"a reply without end, stopped", AnswerEndlessly(kEndlessHead, "<r/>"), true, true},
        {"a reply without end, lifetime over", AnswerEndlessly(kEndlessHead, "<r/>"), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer::Options options = TlsOptions(TestPki::Get().good);
        // Two minutes lie far beyond the test's own limits, so in the stopped rows the lifetime
        // cannot be what ends the connection.
        options.lifetime =
            c.stopped ? std::chrono::milliseconds(120000) : std::chrono::milliseconds(1000);
        ScriptedServer server(c.script, options);
        Client client(server, ClientSetup());
        if (c.handshakes) {
            ASSERT_TRUE(client.Handshake());
            ASSERT_TRUE(client.Write(kRequest));
            // Enough to see the reply flowing; then the client stops reading.
            EXPECT_GE(client.ReadUpTo(100000).size(), 100000u);
        }
        ASSERT_TRUE(WaitForConnection(server));
        if (c.stopped) {
            Clock::time_point start = Clock::now();
            server.Stop();
            EXPECT_LT(Clock::now() - start, kWaitLimit / 2);
        }
        // The server ends the connection itself: the client's reads come to an end without
        // its waiting for the limit its socket has.
        Clock::time_point start = Clock::now();
        if (c.handshakes) {
            std::string piece;
            // Reply data already on its way is drained first. Any kind of end is accepted, as the
            // time check below tells a server's ending from the client's own timeout.
            while (client.Read(piece) == End::Data) {
            }
        } else {
            char byte;
            EXPECT_EQ(::recv(client.fd(), &byte, 1, 0), 0);
        }
        EXPECT_LT(Clock::now() - start, kWaitLimit / 2);
        ASSERT_TRUE(server.WaitForRequests(1, kWaitLimit));
        TlsHandshake handshake = server.Handshakes().at(0);
        EXPECT_EQ(handshake.completed, c.handshakes) << handshake.failure;
        if (!c.handshakes) {
            // A client that never sent a hello leaves the handshake unfinished, and the server
            // records its own stop as the cause, for Stop() and for the lifetime alike.
            EXPECT_EQ(handshake.failure, "the server stopped first");
        }
    }
}

}  // namespace
}  // namespace emrclient::testing
