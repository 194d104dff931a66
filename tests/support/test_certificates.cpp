// SPDX-License-Identifier: Apache-2.0
#include "support/test_certificates.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "support/openssl_pointer.h"

namespace emrclient::testing {

namespace {

using Key = OpenSslPointer<EVP_PKEY, EVP_PKEY_free>;
using Certificate = OpenSslPointer<X509, X509_free>;
using Bio = OpenSslPointer<BIO, BIO_free_all>;
using Number = OpenSslPointer<BIGNUM, BN_free>;
using Extension = OpenSslPointer<X509_EXTENSION, X509_EXTENSION_free>;

// In seconds, the unit X509_gmtime_adj takes, so a Request can give its dates as multiples of a
// day.
constexpr long kDay = 24 * 60 * 60;

// Reports the oldest entry of the thread's OpenSSL error queue, normally the root cause, and drops
// the rest so that a later failure doesn't report a stale reason. The buffer's initial text stands
// when the queue is empty.
[[noreturn]] void Fail(const std::string& what) {
    char reason[256] = "no OpenSSL error";
    if (unsigned long code = ERR_get_error()) {
        ERR_error_string_n(code, reason, sizeof reason);
    }
    ERR_clear_error();
    throw std::runtime_error("TestPki: " + what + ": " + reason);
}

// OpenSSL calls signal failure with 0 or with a negative number, so anything not above 0 counts as
// failed.
void Check(int result, const char* what) {
    if (result <= 0) {
        Fail(what);
    }
}

Key NewKey() {
    Key key(EVP_EC_gen("P-256"));
    if (!key) {
        Fail("EC key");
    }
    return key;
}

// What differs between the certificates; Issue fills in everything else. Negative times lie in the
// past.
struct Request {
    std::string commonName;
    long notBefore;  // seconds from now
    long notAfter;
    bool isCa = false;
    std::string subjectAltName;  // empty for none
};

// Whether both of the signature's numbers take all 32 bytes of a P-256 scalar.
bool HasFullLengthScalars(const X509* cert) {
    // Points into cert after the call and must not be freed.
    const ASN1_BIT_STRING* signature = nullptr;
    X509_get0_signature(&signature, nullptr, cert);
    // d2i_ECDSA_SIG advances the pointer it is given, so it gets a copy and the certificate's own
    // data pointer stays put.
    const unsigned char* der = signature->data;
    const OpenSslPointer<ECDSA_SIG, ECDSA_SIG_free> parsed(
        d2i_ECDSA_SIG(nullptr, &der, signature->length));
    if (!parsed) {
        Fail("ECDSA signature");
    }
    // BN_num_bytes leaves out leading zero bytes: a number below 2^248 counts 31 bytes or fewer
    // and is turned down. The zero byte DER puts before a number whose top bit is set isn't
    // counted either, so such a number still has 32.
    return BN_num_bytes(ECDSA_SIG_get0_r(parsed.get())) == 32 &&
           BN_num_bytes(ECDSA_SIG_get0_s(parsed.get())) == 32;
}

// Wine's crypt32 joins an ECDSA signature's r and s at their encoded lengths, so one whose r or
// s has a leading zero byte (one in about 128) fails its check there while Windows and OpenSSL
// accept it; a TLS test under Wine would then fail now and then. ECDSA signing is randomised,
// so signing again gives other numbers.
void SignWithFullLengthScalars(X509* cert, EVP_PKEY* key) {
    for (int attempt = 0; attempt < 64; ++attempt) {
        // Each call replaces the signature of the attempt before. It returns the signature's
        // length, so success is any positive number, not just 1.
        if (X509_sign(cert, key, EVP_sha256()) <= 0) {
            Fail("sign");
        }
        if (HasFullLengthScalars(cert)) {
            return;
        }
    }
    Fail("no signature with full-length numbers in 64 tries");
}

// Signs with issuerKey under issuer's name, or with the certificate's own key when there is
// no issuer.
Certificate Issue(const Request& request, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey) {
    Certificate certificate(X509_new());
    if (!certificate) {
        Fail("X509_new");
    }
    X509* cert = certificate.get();
    Check(X509_set_version(cert, X509_VERSION_3), "version");
    // An issuer and a serial name one certificate; random serials keep them apart without a
    // counter.
    Number serial(BN_new());
    // Up to 63 random bits keep the serial non-negative and within 8 bytes. It is written straight
    // into the certificate's own serial field.
    if (!serial || !BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) ||
        !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert))) {
        Fail("serial");
    }
    if (!X509_gmtime_adj(X509_getm_notBefore(cert), request.notBefore) ||
        !X509_gmtime_adj(X509_getm_notAfter(cert), request.notAfter)) {
        Fail("validity");
    }
    Check(X509_set_pubkey(cert, key), "public key");
    X509_NAME* subject = X509_get_subject_name(cert);
    // The first -1 has OpenSSL measure the string, the second appends the entry, and 0 starts a
    // new name component.
    Check(X509_NAME_add_entry_by_txt(
              subject, "CN", MBSTRING_UTF8,
              reinterpret_cast<const unsigned char*>(request.commonName.c_str()), -1, -1, 0),
          "subject");
    // Without an issuer the certificate's own subject is copied, so the CN must have been added by
    // now; earlier, the issuer name would be empty.
    Check(X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : subject), "issuer");

    std::vector<std::pair<int, std::string>> extensions;
    if (request.isCa) {
        extensions = {{NID_basic_constraints, "critical,CA:TRUE"},
                      {NID_key_usage, "critical,keyCertSign,cRLSign"}};
    } else {
        extensions = {{NID_basic_constraints, "critical,CA:FALSE"},
                      {NID_key_usage, "critical,digitalSignature"},
                      {NID_ext_key_usage, "serverAuth"}};
    }
    if (!request.subjectAltName.empty()) {
        extensions.emplace_back(NID_subject_alt_name, request.subjectAltName);
    }
    // The authority key identifier is worked out from the issuer's subject key identifier,
    // so the latter comes first.
    extensions.emplace_back(NID_subject_key_identifier, "hash");
    // "always" makes the extension fail rather than be left out when the issuer has no subject key
    // identifier.
    extensions.emplace_back(NID_authority_key_identifier, "keyid:always");
    for (const auto& [nid, value] : extensions) {
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        // Without an issuer the certificate stands in as its own. Its key identifier is then
        // looked up in cert itself, which works because each extension is added before the next
        // one is built. "hash" needs the public key set above.
        X509V3_set_ctx(&context, issuer ? issuer : cert, cert, nullptr, nullptr, 0);
        Extension extension(X509V3_EXT_nconf_nid(nullptr, &context, nid, value.c_str()));
        // X509_add_ext stores a copy, so extension still frees its own object.
        if (!extension || !X509_add_ext(cert, extension.get(), -1)) {
            Fail(std::string("extension ") + OBJ_nid2sn(nid) + " = " + value);
        }
    }
    // Signing comes last because the signature covers every field and extension set above. Without
    // an issuer, issuerKey is ignored.
    SignWithFullLengthScalars(cert, issuer ? issuerKey : key);
    return certificate;
}

// The BIO keeps ownership of its buffer, which has no terminating NUL, so the bytes are copied out
// by length while the BIO is alive.
std::string ReadAll(BIO* bio) {
    char* data = nullptr;
    long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(size));
}

std::string CertificatePem(X509* cert) {
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || !PEM_write_bio_X509(bio.get(), cert)) {
        Fail("certificate PEM");
    }
    return ReadAll(bio.get());
}

std::string KeyPem(EVP_PKEY* key) {
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || !PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr)) {
        Fail("key PEM");
    }
    return ReadAll(bio.get());
}

std::string PinOf(EVP_PKEY* key) {
    unsigned char* der = nullptr;
    // With der null, OpenSSL allocates the buffer, and the caller has to free it.
    int length = i2d_PUBKEY(key, &der);
    if (length <= 0) {
        Fail("SubjectPublicKeyInfo");
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    int digested = EVP_Digest(der, static_cast<std::size_t>(length), digest, &digestLength,
                              EVP_sha256(), nullptr);
    // Freed before the result is checked, since Check may throw.
    OPENSSL_free(der);
    Check(digested, "SHA-256");
    // EVP_EncodeBlock writes one unbroken line with padding and a terminating NUL.
    std::string base64(4 * ((digestLength + 2) / 3) + 1, '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), digest,
                                  static_cast<int>(digestLength));
    // Drops the NUL, which written doesn't count: a 32-byte digest gives 44 characters in a buffer
    // of 45.
    base64.resize(static_cast<std::size_t>(written));
    return base64;
}

// Copies everything into strings, so the OpenSSL objects can be freed once it returns.
TestIdentity IdentityOf(X509* cert, EVP_PKEY* key, X509* issuer) {
    TestIdentity identity;
    identity.certificatePem = CertificatePem(cert);
    identity.keyPem = KeyPem(key);
    identity.chainPem = identity.certificatePem + (issuer ? CertificatePem(issuer) : "");
    identity.pin = PinOf(key);
    return identity;
}

TestPki Make() {
    const std::string localNames =
        "DNS:localhost,IP:127.0.0.1,IP:127.0.0.2,IP:127.0.0.3,IP:127.0.0.4";
    TestPki pki;
    Key caKey = NewKey();
    // The CA is valid from 60 days ago, before the expired leaf's start 30 days ago, so that leaf
    // fails by its own end date alone.
    Certificate ca = Issue({"emrclient test CA", -60 * kDay, 365 * kDay, true, ""}, caKey.get(),
                           nullptr, nullptr);
    pki.ca = IdentityOf(ca.get(), caKey.get(), nullptr);

    const auto leaf = [&](const Request& request, bool selfIssued) {
        // A fresh key for each leaf, so their pins differ.
        Key key = NewKey();
        X509* issuer = selfIssued ? nullptr : ca.get();
        // caKey is passed for a self-issued leaf too; Issue then signs with the leaf's own key.
        Certificate cert = Issue(request, key.get(), issuer, caKey.get());
        return IdentityOf(cert.get(), key.get(), issuer);
    };
    pki.good = leaf({"localhost", -kDay, 30 * kDay, false, localNames}, false);
    pki.wrongName =
        leaf({"other.example", -kDay, 30 * kDay, false, "DNS:other.example,IP:10.9.8.7"}, false);
    pki.expired = leaf({"localhost", -30 * kDay, -kDay, false, localNames}, false);
    pki.selfSigned = leaf({"localhost", -kDay, 30 * kDay, false, localNames}, true);
    return pki;
}

}  // namespace

const TestPki& TestPki::Get() {
    // Initialising a local static is thread-safe: concurrent first callers wait for one Make. If
    // Make throws, the next call tries again.
    static const TestPki pki = Make();
    return pki;
}

void TestPki::WriteCaFile(const std::string& path) const {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << ca.certificatePem;
    // Closing flushes the buffer, so the check below also catches a write that fails only then, as
    // well as a failed open.
    file.close();
    if (!file) {
        throw std::runtime_error("TestPki: cannot write " + path);
    }
}

TlsServerSetup ServerSetupFor(const TestIdentity& identity) {
    TlsServerSetup setup;
    setup.certificateChainPem = identity.chainPem;
    setup.privateKeyPem = identity.keyPem;
    return setup;
}

}  // namespace emrclient::testing
