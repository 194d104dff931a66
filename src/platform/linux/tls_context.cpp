// SPDX-License-Identifier: Apache-2.0
#include "platform/linux/tls_context.h"

#include <openssl/err.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/linux/tls_system_roots.h"
#include "platform/settings.h"

namespace emrclient::platform {

namespace {

// Keeps the server's own certificate in the connection's notes; changes no verdict. Called
// for the certificates of the chain from its top down, and a refusal above the leaf (an
// untrusted root the server sent along) ends the walk before it: the leaf is the walk's
// target at every step.
int KeepLeaf(int verified, X509_STORE_CTX* store) {
    auto* ssl =
        static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* notes =
        ssl != nullptr ? static_cast<TlsConnectionNotes*>(SSL_get_app_data(ssl)) : nullptr;
    X509* leaf = X509_STORE_CTX_get0_cert(store);
    if (notes != nullptr && notes->leaf == nullptr && leaf != nullptr && X509_up_ref(leaf) == 1) {
        notes->leaf = leaf;
    }
    return verified;
}

int SaveNewSession(SSL* ssl, SSL_SESSION* session);

}  // namespace

// In the order they were saved, the oldest dropped first once the cap is reached.
struct TlsClientContext::Sessions {
    std::mutex mutex;
    std::vector<std::pair<std::string, SSL_SESSION*>> saved;

    ~Sessions() {
        for (auto& entry : saved) {
            SSL_SESSION_free(entry.second);
        }
    }

    // Takes the caller's reference.
    void Save(const std::string& key, SSL_SESSION* session) {
        std::lock_guard<std::mutex> lock(mutex);
        Drop(key);
        if (saved.size() == settings::kTlsSavedSessions) {
            SSL_SESSION_free(saved.front().second);
            saved.erase(saved.begin());
        }
        saved.emplace_back(key, session);
    }

    // A reference of the caller's own, or null.
    SSL_SESSION* Find(const std::string& key) {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& entry : saved) {
            if (entry.first == key && SSL_SESSION_up_ref(entry.second) == 1) {
                return entry.second;
            }
        }
        return nullptr;
    }

    void Forget(const std::string& key) {
        std::lock_guard<std::mutex> lock(mutex);
        Drop(key);
    }

  private:
    void Drop(const std::string& key) {
        const auto found = std::find_if(saved.begin(), saved.end(),
                                        [&](const auto& entry) { return entry.first == key; });
        if (found != saved.end()) {
            SSL_SESSION_free(found->second);
            saved.erase(found);
        }
    }
};

namespace {

int SaveNewSession(SSL* ssl, SSL_SESSION* session) {
    auto* context = static_cast<TlsClientContext*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
    const auto* notes = static_cast<const TlsConnectionNotes*>(SSL_get_app_data(ssl));
    if (context == nullptr || notes == nullptr || SSL_SESSION_is_resumable(session) != 1) {
        return 0;
    }
    try {
        context->Save(notes->key, session);
    } catch (...) {
        return 0;
    }
    return 1;
}

}  // namespace

TlsClientContext::TlsClientContext(const std::optional<WideString>& caFile)
    : socketMethod_(NewSocketBioMethod()),
      bundleMethod_(NewBundleLookupMethod()),
      caFile_(caFile),
      sessions_(std::make_unique<Sessions>()) {
    SSL_CTX* ctx = socketMethod_ ? SSL_CTX_new(TLS_client_method()) : nullptr;
    if (ctx == nullptr) {
        return;
    }
    const bool ready =
        SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) == 1 &&
        AddSystemRoots(SSL_CTX_get_cert_store(ctx), bundleMethod_.get()) &&
        (!caFile || SSL_CTX_load_verify_file(ctx, UnitBytes(*caFile).c_str()) == 1) &&
        SSL_CTX_set_app_data(ctx, this) == 1;
    if (!ready) {
        SSL_CTX_free(ctx);
        return;
    }
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, KeepLeaf);
    // Servers commonly end a reply without close_notify; the framing above tells whether the
    // reply was whole.
    SSL_CTX_set_options(ctx, SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_RENEGOTIATION);
    // Reads take what has arrived, several records at once, instead of one record's header and
    // body in two reads each.
    SSL_CTX_set_read_ahead(ctx, 1);
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(ctx, SaveNewSession);
    ctx_ = ctx;
}

TlsClientContext::~TlsClientContext() {
    SSL_CTX_free(ctx_);
}

void TlsClientContext::Prepare(SSL* ssl, TlsConnectionNotes& notes) {
    SSL_set_app_data(ssl, &notes);
    if (SSL_SESSION* session = sessions_->Find(notes.key)) {
        SSL_set_session(ssl, session);
        SSL_SESSION_free(session);
    }
}

X509* PresentedCertificate(SSL* ssl, const TlsConnectionNotes& notes) {
    if (X509* peer = SSL_get0_peer_certificate(ssl)) {
        return peer;
    }
    return notes.leaf;
}

void TlsClientContext::ForgetSession(const std::string& key) {
    sessions_->Forget(key);
}

void TlsClientContext::Save(const std::string& key, SSL_SESSION* session) {
    sessions_->Save(key, session);
}

namespace {

struct HeldContext {
    std::mutex mutex;
    std::shared_ptr<TlsClientContext> context;
};

HeldContext& Held() {
    static HeldContext held;
    return held;
}

}  // namespace

std::shared_ptr<TlsClientContext> TlsClientContextFor(const TlsSettings& settings,
                                                      TlsHandshakeFacts& facts) {
    HeldContext& held = Held();
    std::lock_guard<std::mutex> lock(held.mutex);
    if (!held.context || held.context->caFile() != settings.caFile) {
        ERR_clear_error();
        auto made = std::make_shared<TlsClientContext>(settings.caFile);
        if (made->ctx() == nullptr) {
            facts.failure =
                settings.caFile ? TlsFailure::CaFileUnreadable : TlsFailure::HandshakeFailed;
            char text[256] = "no TLS context could be made";
            if (const unsigned long error = ERR_peek_last_error()) {
                ERR_error_string_n(error, text, sizeof text);
            }
            facts.detail = text;
            ERR_clear_error();
            return nullptr;
        }
        held.context = std::move(made);
    }
    return held.context;
}

void ForgetTlsClientContexts() noexcept {
    HeldContext& held = Held();
    std::shared_ptr<TlsClientContext> dropped;
    std::lock_guard<std::mutex> lock(held.mutex);
    dropped.swap(held.context);
}

}  // namespace emrclient::platform
