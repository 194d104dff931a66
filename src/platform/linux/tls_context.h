// SPDX-License-Identifier: Apache-2.0
// The process's OpenSSL client context: the trusted roots loaded once, and the sessions saved
// for each server so that the next connection to it resumes instead of paying a full handshake.
#pragma once

#include <openssl/ssl.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/linux/tls_socket_bio.h"
#include "platform/linux/tls_system_roots.h"
#include "platform/tls_stream.h"

namespace emrclient::platform {

// What the callbacks of one connection's SSL note and find, through its app data: the key its
// sessions are saved under, and the certificate the server presented. Owned by the connection,
// which frees its SSL first.
struct TlsConnectionNotes {
    TlsConnectionNotes() = default;
    ~TlsConnectionNotes() { X509_free(leaf); }
    TlsConnectionNotes(const TlsConnectionNotes&) = delete;
    TlsConnectionNotes& operator=(const TlsConnectionNotes&) = delete;

    std::string key;
    X509* leaf = nullptr;
};

// Everything it holds of OpenSSL's is its own and freed with it, so that unloading the library
// leaves nothing behind in an OpenSSL that stays loaded.
class TlsClientContext {
  public:
    // Fails (null ctx()) when the roots cannot be loaded.
    explicit TlsClientContext(const std::optional<WideString>& caFile);
    ~TlsClientContext();
    TlsClientContext(const TlsClientContext&) = delete;
    TlsClientContext& operator=(const TlsClientContext&) = delete;

    SSL_CTX* ctx() const { return ctx_; }
    const BIO_METHOD* socketMethod() const { return socketMethod_.get(); }
    const std::optional<WideString>& caFile() const { return caFile_; }

    // Gives ssl its notes, offers the session saved under notes.key, if any, and saves the
    // ones the server issues on this connection under it.
    void Prepare(SSL* ssl, TlsConnectionNotes& notes);
    // Drops the session saved under key: a server that failed a check is not resumed.
    void ForgetSession(const std::string& key);
    // Takes the caller's reference of a session the server issued for key.
    void Save(const std::string& key, SSL_SESSION* session);

    struct Sessions;

  private:
    SSL_CTX* ctx_ = nullptr;
    SocketBioMethod socketMethod_;
    // The context's store looks the bundle up through it.
    BundleLookupMethod bundleMethod_;
    std::optional<WideString> caFile_;
    std::unique_ptr<Sessions> sessions_;
};

// The server's certificate: the verified peer's, or the one a refused handshake was shown;
// null when the server showed none. Owned by ssl.
X509* PresentedCertificate(SSL* ssl, const TlsConnectionNotes& notes);

// The context for settings' roots, made when none is held for them; null, with facts' failure
// and detail set, when the CA file cannot be loaded. Safe from any thread: a context stays
// alive while a connection holds it, also when a later call's settings replace it.
std::shared_ptr<TlsClientContext> TlsClientContextFor(const TlsSettings& settings,
                                                      TlsHandshakeFacts& facts);

// Drops the context held and its sessions.
void ForgetTlsClientContexts() noexcept;

}  // namespace emrclient::platform
