// SPDX-License-Identifier: Apache-2.0
// The process's OpenSSL client context: the trusted roots loaded once, and the sessions saved
// for each server so that the next connection to it resumes instead of paying a full handshake.
#pragma once

#include <openssl/ssl.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/tls_stream.h"

namespace emrclient::platform {

class TlsClientContext {
  public:
    // Fails (null ctx()) when the roots cannot be loaded.
    explicit TlsClientContext(const std::optional<WideString>& caFile);
    ~TlsClientContext();
    TlsClientContext(const TlsClientContext&) = delete;
    TlsClientContext& operator=(const TlsClientContext&) = delete;

    SSL_CTX* ctx() const { return ctx_; }
    const std::optional<WideString>& caFile() const { return caFile_; }

    // Offers the session saved under key, if any, and saves the ones the server issues on this
    // connection under it.
    void OfferSession(SSL* ssl, const std::string& key);
    // Drops the session saved under key: a server that failed a check is not resumed.
    void ForgetSession(const std::string& key);
    // Takes the caller's reference of a session the server issued for key.
    void Save(const std::string& key, SSL_SESSION* session);

    struct Sessions;

  private:
    SSL_CTX* ctx_ = nullptr;
    std::optional<WideString> caFile_;
    std::unique_ptr<Sessions> sessions_;
};

// The server's certificate: the verified peer's, or the one a refused handshake was shown;
// null when the server showed none. Owned by ssl.
X509* PresentedCertificate(SSL* ssl);

// The context for settings' roots, made when none is held for them; null, with facts' failure
// and detail set, when the CA file cannot be loaded. Safe from any thread: a context stays
// alive while a connection holds it, also when a later call's settings replace it.
std::shared_ptr<TlsClientContext> TlsClientContextFor(const TlsSettings& settings,
                                                      TlsHandshakeFacts& facts);

// Drops the context held and its sessions.
void ForgetTlsClientContexts() noexcept;

}  // namespace emrclient::platform
