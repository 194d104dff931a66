// SPDX-License-Identifier: Apache-2.0
// The TLS stream alone, over a socket the test connects itself: what a host name (rather than
// the address it was reached at) does to the handshake, and what it tells of the certificate.
// A name other than localhost cannot be resolved in a test, so the name is given here apart
// from the address.
#include "platform/tls_stream.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ace/INET_Addr.h>

#include <chrono>
#include <cstdio>
#include <regex>

#include "platform/tcp_calls.h"
#include "support/scripted_replies.h"
#include "support/scripted_server.h"
#include "support/test_certificates.h"

namespace emrclient::platform {
namespace {

using emrclient::testing::ScriptedServer;
using emrclient::testing::TestPki;

class TlsStreamTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/emrclient-tls-stream-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        directory_ = pattern;
        TestPki::Get().WriteCaFile(directory_ + "/ca.pem");
        // A Linux path is bytes: one unit for each.
        WideString path;
        for (char c : directory_ + "/ca.pem") {
            path.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
        }
        settings_.caFile = path;
    }
    void TearDown() override {
        std::remove((directory_ + "/ca.pem").c_str());
        ::rmdir(directory_.c_str());
    }

    // A handshake with server, which listens on 127.0.0.1, as if it had been reached as host.
    std::unique_ptr<TlsStream> Handshake(const ScriptedServer& server, const std::string& host,
                                         TlsHandshakeFacts& facts) {
        const ACE_INET_Addr address(server.port(), "127.0.0.1");
        socket_ = ConnectWithin(address, ACE_Time_Value(5));
        EXPECT_NE(socket_, ACE_INVALID_HANDLE);
        return TlsStream::Handshake(socket_, host, server.port(), settings_,
                                    std::chrono::steady_clock::now() + std::chrono::seconds(5),
                                    facts, true);
    }
    ~TlsStreamTest() override {
        if (socket_ != ACE_INVALID_HANDLE) {
            ::close(socket_);
        }
    }

    std::string directory_;
    TlsSettings settings_;
    ACE_HANDLE socket_ = ACE_INVALID_HANDLE;
};

// The name OpenSSL's hashed directory files the test CA under.
unsigned long CaSubjectHash() {
    BIO* pem = BIO_new_mem_buf(TestPki::Get().ca.certificatePem.data(),
                               static_cast<int>(TestPki::Get().ca.certificatePem.size()));
    X509* ca = PEM_read_bio_X509(pem, nullptr, nullptr, nullptr);
    const unsigned long hash = ca != nullptr ? X509_subject_name_hash(ca) : 0;
    X509_free(ca);
    BIO_free(pem);
    return hash;
}

ScriptedServer::Options Presenting(const emrclient::testing::TestIdentity& identity) {
    ScriptedServer::Options options;
    options.tls = emrclient::testing::ServerSetupFor(identity);
    return options;
}

TEST_F(TlsStreamTest, ANameIsIndicatedAndMatchedAgainstTheCertificatesNames) {
    ScriptedServer server(emrclient::testing::NeverAnswer(), Presenting(TestPki::Get().good));
    TlsHandshakeFacts facts;
    std::unique_ptr<TlsStream> stream = Handshake(server, "localhost", facts);
    ASSERT_TRUE(stream) << facts.detail;
    EXPECT_EQ(facts.failure, TlsFailure::None);
    // The server has seen the whole handshake once it has read a request after it.
    static const char kRequest[] = "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n";
    ASSERT_TRUE(stream->SendAll(kRequest, sizeof kRequest - 1));
    ASSERT_TRUE(server.WaitForRequests(1, std::chrono::seconds(5)));
    EXPECT_EQ(server.Handshakes().at(0).serverName, "localhost");
}

TEST_F(TlsStreamTest, ANameTheCertificateDoesNotCarryIsAMismatch) {
    ScriptedServer server(emrclient::testing::NeverAnswer(), Presenting(TestPki::Get().good));
    TlsHandshakeFacts facts;
    EXPECT_FALSE(Handshake(server, "other.example", facts));
    EXPECT_EQ(facts.failure, TlsFailure::NameMismatch);
    EXPECT_STREQ(TlsFailureWords(facts.failure), "name mismatch");
}

// What check shows an administrator: also for a certificate that was refused, whether at the
// leaf (self-signed) or above it (the chain's own root, sent along and not trusted).
TEST_F(TlsStreamTest, TheCertificateIsDescribedAlsoWhenRefused) {
    const TestPki& pki = TestPki::Get();
    struct Case {
        const char* name;
        const emrclient::testing::TestIdentity* identity;
        bool trustCa;
        bool verified;
    };
    const Case cases[] = {
        {"verified", &pki.good, true, true},
        {"self-signed", &pki.selfSigned, true, false},
        {"root untrusted", &pki.good, false, false},
    };
    const std::optional<WideString> caFile = settings_.caFile;
    for (const Case& c : cases) {
        settings_.caFile = c.trustCa ? caFile : std::nullopt;
        // The chain as servers send it: the leaf and its CA.
        ScriptedServer server(emrclient::testing::NeverAnswer(), Presenting(*c.identity));
        TlsHandshakeFacts facts;
        EXPECT_EQ(Handshake(server, "127.0.0.1", facts) != nullptr, c.verified) << c.name;
        ASSERT_TRUE(facts.certificate) << c.name << ": " << facts.detail;
        EXPECT_EQ(facts.certificate->pin, c.identity->pin) << c.name;
        EXPECT_NE(facts.certificate->issuer.find("CN="), std::string::npos) << c.name;
        const std::regex moment("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ");
        EXPECT_TRUE(std::regex_match(facts.certificate->notBefore, moment))
            << facts.certificate->notBefore;
        EXPECT_TRUE(std::regex_match(facts.certificate->notAfter, moment));
        EXPECT_GT(facts.duration.count(), 0);
        ::close(socket_);
        socket_ = ACE_INVALID_HANDLE;
    }
}

// The system's roots, as OpenSSL's environment names them: the hashed directory, or the
// bundle file when the directory has none of the name. SOAPCLIENT_TLS_CA_FILE is not set.
TEST_F(TlsStreamTest, SystemRootsComeFromTheHashedDirectoryOrTheBundle) {
    const std::string hashed = directory_ + "/hashed";
    const std::string empty = directory_ + "/empty";
    ASSERT_EQ(::mkdir(hashed.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(empty.c_str(), 0700), 0);
    char hashName[16];
    std::snprintf(hashName, sizeof hashName, "%08lx.0", CaSubjectHash());
    TestPki::Get().WriteCaFile(hashed + "/" + hashName);
    struct Case {
        const char* name;
        std::string directory;
        std::string bundle;
        bool verified;
    };
    const Case cases[] = {
        {"directory", hashed, directory_ + "/none.pem", true},
        {"bundle", empty, directory_ + "/ca.pem", true},
        {"neither", empty, directory_ + "/none.pem", false},
    };
    settings_.caFile.reset();
    for (const Case& c : cases) {
        ::setenv("SSL_CERT_DIR", c.directory.c_str(), 1);
        ::setenv("SSL_CERT_FILE", c.bundle.c_str(), 1);
        ForgetTlsSessions();
        ScriptedServer server(emrclient::testing::NeverAnswer(), Presenting(TestPki::Get().good));
        TlsHandshakeFacts facts;
        EXPECT_EQ(Handshake(server, "127.0.0.1", facts) != nullptr, c.verified)
            << c.name << ": " << facts.detail;
        ::close(socket_);
        socket_ = ACE_INVALID_HANDLE;
    }
    ::unsetenv("SSL_CERT_DIR");
    ::unsetenv("SSL_CERT_FILE");
    ForgetTlsSessions();
    std::remove((hashed + "/" + hashName).c_str());
    ::rmdir(hashed.c_str());
    ::rmdir(empty.c_str());
}

}  // namespace
}  // namespace emrclient::platform
