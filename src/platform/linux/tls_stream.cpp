// SPDX-License-Identifier: Apache-2.0
// OpenSSL's client over the exchange's socket. The socket is non-blocking while TLS holds it, so
// that every wait is one poll bounded by the handshake's deadline or the read's time-out; the
// bytes go through a BIO of this file's own, whose send cannot raise SIGPIPE in the host.
#include "platform/tls_stream.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string_view>

#include "platform/linux/openssl_pointer.h"
#include "platform/linux/tls_context.h"
#include "platform/linux/tls_socket_bio.h"
#include "platform/pin_text.h"

namespace emrclient::platform {

namespace {

using Clock = std::chrono::steady_clock;

using SslPointer = OpenSslPointer<SSL, SSL_free>;

// ---- Waits.

// Waits for the socket to be ready for events until deadline (none: without end). False with
// errno ETIME when the deadline passed, EINTR when a signal came first.
bool WaitFor(int socket, short events, std::optional<Clock::time_point> deadline) {
    int milliseconds = -1;
    if (deadline) {
        const Clock::time_point now = Clock::now();
        if (now >= *deadline) {
            errno = ETIME;
            return false;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count();
        milliseconds = left > INT_MAX ? INT_MAX : static_cast<int>(left);
    }
    pollfd entry{socket, events, 0};
    const int ready = poll(&entry, 1, milliseconds);
    if (ready == 0) {
        errno = ETIME;
        return false;
    }
    return ready > 0;
}

// What a failed SSL call waits for before it is tried again; 0 when it is not to be tried
// again.
short RetryEvents(SSL* ssl, int result) {
    switch (SSL_get_error(ssl, result)) {
        case SSL_ERROR_WANT_READ:
            return POLLIN;
        case SSL_ERROR_WANT_WRITE:
            return POLLOUT;
        default:
            return 0;
    }
}

// ---- Facts.

bool IsAddressLiteral(const std::string& host, unsigned char (&bytes)[16], std::size_t& length) {
    if (inet_pton(AF_INET, host.c_str(), bytes) == 1) {
        length = 4;
        return true;
    }
    if (inet_pton(AF_INET6, host.c_str(), bytes) == 1) {
        length = 16;
        return true;
    }
    return false;
}

std::string NameText(const X509_NAME* name) {
    BIO* out = BIO_new(BIO_s_mem());
    if (out == nullptr) {
        return std::string();
    }
    X509_NAME_print_ex(
        out, name, 0,
        XN_FLAG_SEP_CPLUS_SPC | XN_FLAG_FN_SN | ASN1_STRFLGS_UTF8_CONVERT | ASN1_STRFLGS_ESC_CTRL);
    char* data = nullptr;
    const long length = BIO_get_mem_data(out, &data);
    std::string text(data, static_cast<std::size_t>(length > 0 ? length : 0));
    BIO_free(out);
    return text;
}

std::string TimeText(const ASN1_TIME* time) {
    std::tm parts{};
    if (time == nullptr || ASN1_TIME_to_tm(time, &parts) != 1) {
        return std::string();
    }
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

std::string PinOf(X509* certificate) {
    unsigned char* der = nullptr;
    const int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(certificate), &der);
    if (length <= 0) {
        return std::string();
    }
    Sha256Digest digest;
    SHA256(der, static_cast<std::size_t>(length), digest.data());
    OPENSSL_free(der);
    return PinText(digest);
}

TlsCertificateFacts DescribeCertificate(X509* certificate) {
    return TlsCertificateFacts{NameText(X509_get_subject_name(certificate)),
                               NameText(X509_get_issuer_name(certificate)),
                               TimeText(X509_get0_notBefore(certificate)),
                               TimeText(X509_get0_notAfter(certificate)), PinOf(certificate)};
}

TlsFailure FailureOfVerification(long result) {
    switch (result) {
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_CERT_NOT_YET_VALID:
            return TlsFailure::Expired;
        case X509_V_ERR_HOSTNAME_MISMATCH:
        case X509_V_ERR_IP_ADDRESS_MISMATCH:
            return TlsFailure::NameMismatch;
        default:
            return TlsFailure::UntrustedIssuer;
    }
}

TlsFailure FailureOfError(unsigned long error) {
    if (ERR_GET_LIB(error) == ERR_LIB_SSL) {
        switch (ERR_GET_REASON(error)) {
            case SSL_R_UNSUPPORTED_PROTOCOL:
            case SSL_R_TLSV1_ALERT_PROTOCOL_VERSION:
            case SSL_R_NO_PROTOCOLS_AVAILABLE:
                return TlsFailure::ProtocolTooOld;
            default:
                break;
        }
    }
    return TlsFailure::HandshakeFailed;
}

void NoteFailure(SSL* ssl, TlsHandshakeFacts& facts) {
    const long verification = SSL_get_verify_result(ssl);
    const unsigned long error = ERR_peek_last_error();
    if (verification != X509_V_OK) {
        facts.failure = FailureOfVerification(verification);
        facts.detail = X509_verify_cert_error_string(verification);
    } else {
        facts.failure = FailureOfError(error);
        if (error != 0) {
            char text[256];
            ERR_error_string_n(error, text, sizeof text);
            facts.detail = text;
        } else {
            facts.detail = "the connection ended during the handshake";
        }
    }
}

bool PinMatches(const std::string& pin, const std::vector<std::string>& pins) {
    for (const std::string& allowed : pins) {
        if (allowed == pin) {
            return true;
        }
    }
    return false;
}

// Sets what the peer's certificate is checked against besides the chain: its name or address,
// and the name the server is asked for.
bool SetPeerName(SSL* ssl, const std::string& host) {
    unsigned char address[16];
    std::size_t length = 0;
    if (IsAddressLiteral(host, address, length)) {
        return X509_VERIFY_PARAM_set1_ip(SSL_get0_param(ssl), address, length) == 1;
    }
    return SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 &&
           SSL_set1_host(ssl, host.c_str()) == 1;
}

// Runs the handshake until done, failed or past deadline.
bool RunHandshake(SSL* ssl, int socket, Clock::time_point deadline, TlsHandshakeFacts& facts) {
    for (;;) {
        ERR_clear_error();
        const int result = SSL_connect(ssl);
        if (result == 1) {
            return true;
        }
        const short events = RetryEvents(ssl, result);
        if (events == 0) {
            NoteFailure(ssl, facts);
            return false;
        }
        if (!WaitFor(socket, events, deadline) && errno != EINTR) {
            facts.failure = TlsFailure::HandshakeTimedOut;
            facts.detail = "no handshake within the connect time-out";
            return false;
        }
    }
}

}  // namespace

// The context first: it outlives the SSL, whose BIO its method serves and whose app data
// (the notes) it reads.
struct TlsStream::State {
    std::shared_ptr<TlsClientContext> context;
    TlsConnectionNotes notes;
    SslPointer ssl;
    int socket = -1;
    // False once the connection failed: no close_notify is sent on a broken stream.
    bool healthy = true;
};

TlsStream::TlsStream(std::unique_ptr<State> state) : state_(std::move(state)) {}

// A close_notify is sent when it fits at once; the socket is closed right after either way.
TlsStream::~TlsStream() {
    if (state_->healthy) {
        ERR_clear_error();
        SSL_shutdown(state_->ssl.get());
    }
    ERR_clear_error();
}

std::unique_ptr<TlsStream> TlsStream::Handshake(TlsSocket socket, const std::string& host,
                                                std::uint16_t port, const TlsSettings& settings,
                                                Clock::time_point deadline,
                                                TlsHandshakeFacts& facts,
                                                bool describeCertificate) {
    const Clock::time_point start = Clock::now();
    facts = TlsHandshakeFacts{};
    auto state = std::make_unique<State>();
    state->socket = socket;
    state->context = TlsClientContextFor(settings, facts);
    if (!state->context) {
        return nullptr;
    }
    state->ssl.reset(SSL_new(state->context->ctx()));
    BIO* bio = NewSocketBio(state->context->socketMethod(), socket);
    // TLS writes its records one by one (the handshake's last flight, then the request): with
    // Nagle's algorithm the request would wait for the peer's delayed acknowledgement.
    const int noDelay = 1;
    if (!state->ssl || bio == nullptr || !SetPeerName(state->ssl.get(), host) ||
        fcntl(socket, F_SETFL, O_RDWR | O_NONBLOCK) != 0 ||
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay) != 0) {
        BIO_free(bio);
        facts.failure = TlsFailure::HandshakeFailed;
        facts.detail = "no TLS session could be set up";
        return nullptr;
    }
    SSL_set_bio(state->ssl.get(), bio, bio);
    state->notes.key = host + ':' + std::to_string(port);
    state->context->Prepare(state->ssl.get(), state->notes);
    const bool done = RunHandshake(state->ssl.get(), socket, deadline, facts);
    X509* certificate = PresentedCertificate(state->ssl.get(), state->notes);
    if (describeCertificate && certificate != nullptr) {
        facts.certificate = DescribeCertificate(certificate);
    }
    if (done) {
        facts.protocol = SSL_get_version(state->ssl.get());
        facts.cipher = SSL_CIPHER_get_name(SSL_get_current_cipher(state->ssl.get()));
        facts.resumed = SSL_session_reused(state->ssl.get()) == 1;
        if (!settings.pins.empty() &&
            (certificate == nullptr || !PinMatches(PinOf(certificate), settings.pins))) {
            facts.failure = TlsFailure::PinMismatch;
            facts.detail = "the server's key is none of the pinned ones";
        }
    }
    facts.duration = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    if (facts.failure != TlsFailure::None) {
        state->context->ForgetSession(state->notes.key);
        state->healthy = false;
        return nullptr;
    }
    return std::unique_ptr<TlsStream>(new TlsStream(std::move(state)));
}

bool TlsStream::SendAll(const char* data, std::size_t size) {
    std::size_t sent = 0;
    while (sent < size) {
        ERR_clear_error();
        std::size_t written = 0;
        const int result = SSL_write_ex(state_->ssl.get(), data + sent, size - sent, &written);
        if (result == 1) {
            sent += written;
            continue;
        }
        const short events = RetryEvents(state_->ssl.get(), result);
        if (events == 0 || (!WaitFor(state_->socket, events, std::nullopt) && errno != EINTR)) {
            state_->healthy = false;
            return false;
        }
    }
    return true;
}

std::ptrdiff_t TlsStream::ReceiveSome(char* buffer, std::size_t capacity,
                                      std::optional<std::chrono::milliseconds> timeout) {
    std::optional<Clock::time_point> deadline;
    if (timeout) {
        deadline = Clock::now() + *timeout;
    }
    for (;;) {
        ERR_clear_error();
        std::size_t read = 0;
        const int result = SSL_read_ex(state_->ssl.get(), buffer, capacity, &read);
        if (result == 1) {
            return static_cast<std::ptrdiff_t>(read);
        }
        const int error = SSL_get_error(state_->ssl.get(), result);
        if (error == SSL_ERROR_ZERO_RETURN) {
            return 0;
        }
        const short events = RetryEvents(state_->ssl.get(), result);
        if (events == 0) {
            state_->healthy = false;
            // A reset keeps the errno of its recv; a broken record has none of its own.
            if (error != SSL_ERROR_SYSCALL || errno == 0) {
                errno = EPROTO;
            }
            return -1;
        }
        if (!WaitFor(state_->socket, events, deadline)) {
            return -1;
        }
    }
}

void ForgetTlsSessions() noexcept {
    ForgetTlsClientContexts();
}

}  // namespace emrclient::platform
