// SPDX-License-Identifier: Apache-2.0
// Certificates for TLS tests, made when a test first asks for them rather than kept in the
// tree, so none of them ever expires and the expired one is always just expired.
//
//   const TestPki& pki = TestPki::Get();
//   ScriptedServer::Options options;
//   options.tls = ServerSetupFor(pki.good);
//   pki.WriteCaFile(folder + "/ca.pem");  // what the client trusts
//
// Every key is an EC P-256 key (fast to make) and every certificate an X.509 v3 certificate
// signed with SHA-256.
#pragma once

#include <string>

#include "support/scripted_server.h"

namespace emrclient::testing {

// A certificate with its private key.
struct TestIdentity {
    // The certificate alone, PEM.
    std::string certificatePem;
    // Its private key, PKCS #8 PEM without a password.
    std::string keyPem;
    // The certificate followed by the CA's, PEM: what a server presents. The certificate alone
    // for the CA and for the self-signed one.
    std::string chainPem;
    // Base64 (standard alphabet, '=' padding, no line break) of the SHA-256 digest of the DER
    // SubjectPublicKeyInfo: the public-key pin of the certificate.
    std::string pin;
};

// One CA and the server certificates of the TLS tests. Made once per process, on first use
// from whichever thread comes first.
struct TestPki {
    // CN "emrclient test CA"; CA:TRUE, keyCertSign. Its certificate is what clients trust.
    TestIdentity ca;
    // Signed by ca, for DNS:localhost and IP:127.0.0.1 to 127.0.0.4 (standby servers listen on
    // several loopback addresses); valid from a day ago for 30 days; serverAuth.
    TestIdentity good;
    // Like good, but for DNS:other.example and IP:10.9.8.7 only.
    TestIdentity wrongName;
    // Like good, but valid from 30 days ago until a day ago.
    TestIdentity expired;
    // Names and dates of good, issued by itself: no CA vouches for it.
    TestIdentity selfSigned;

    static const TestPki& Get();

    // Writes ca's certificate (PEM) to path, for a client's CA-file setting; throws
    // std::runtime_error when the file cannot be written.
    void WriteCaFile(const std::string& path) const;
};

// A server setup that presents identity's chain with the default protocols and resumption.
TlsServerSetup ServerSetupFor(const TestIdentity& identity);

}  // namespace emrclient::testing
