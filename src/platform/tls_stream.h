// SPDX-License-Identifier: Apache-2.0
// TLS over one exchange's connected socket: the handshake, verified as a browser verifies, then
// the request written and the reply read through it. Linux uses OpenSSL, Windows SChannel; both
// give the same facts in the same words, and the exchange above sees a byte stream that behaves
// as the plain socket's calls (platform/tcp_calls.h) do.
//
// It uses the system's socket calls alone, not ACE, and the standard library's types: the
// command-line host's `check` builds the same files to verify a server as the library does.
//
//   TlsHandshakeFacts facts;
//   std::unique_ptr<TlsStream> tls =
//       TlsStream::Handshake(socket, "emr.example", 443, settings, deadline, facts);
//   if (!tls) { /* a failed connection; facts.failure says why */ }
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/wide_string.h"

namespace emrclient::platform {

// A connected TCP socket: a file descriptor, or a Winsock SOCKET.
#ifdef _WIN32
using TlsSocket = std::uintptr_t;
#else
using TlsSocket = int;
#endif

// What a server is checked against: every setting of a connection's TLS in one place, so that
// a client certificate or a proxy would join them here.
struct TlsSettings {
    // A PEM file of roots trusted beside the system's, as CallLogSetting gives a path.
    std::optional<WideString> caFile;
    // Base64 SHA-256 digests of SubjectPublicKeyInfo; empty: any verified key.
    std::vector<std::string> pins;
};

// Why a handshake did not give a verified connection.
enum class TlsFailure {
    None,
    // The chain leads to no trusted root (a self-signed certificate included).
    UntrustedIssuer,
    NameMismatch,
    // Outside its validity dates, either way.
    Expired,
    // The server offers nothing newer than TLS 1.1.
    ProtocolTooOld,
    PinMismatch,
    HandshakeTimedOut,
    // kTlsCaFileVariable names a file that cannot be read or holds no certificate.
    CaFileUnreadable,
    // Anything else: the peer closed or reset, spoke no TLS, or agreed on nothing.
    HandshakeFailed,
};

// The failure in a few words, for the call log's reason and for check: "untrusted issuer",
// "name mismatch", "expired", "protocol too old", "pin mismatch", "handshake timed out",
// "CA file unreadable", "handshake failed"; null for None.
const char* TlsFailureWords(TlsFailure failure);

// The server's certificate as an administrator reads it.
struct TlsCertificateFacts {
    // Distinguished names in the one-line form "CN=emr.example, O=Ward 7".
    std::string subject;
    std::string issuer;
    // UTC, "2027-01-04T19:05:32Z".
    std::string notBefore;
    std::string notAfter;
    // The key's digest in the form kTlsPinVariable takes.
    std::string pin;
};

// What one handshake found, failed or not.
struct TlsHandshakeFacts {
    TlsFailure failure = TlsFailure::None;
    // The TLS stack's own words for a failure, for check; empty when it has none.
    std::string detail;
    // "TLSv1.3", "TLSv1.2"; empty before the protocol was agreed.
    std::string protocol;
    // The cipher suite as the system names it.
    std::string cipher;
    bool resumed = false;
    // Filled when asked for and the server sent a certificate, also when it was refused.
    std::optional<TlsCertificateFacts> certificate;
    std::chrono::microseconds duration{0};
};

class TlsStream {
  public:
    // The client's handshake on a connected socket in blocking mode, done by deadline or
    // failed as HandshakeTimedOut. host is the server as the endpoint names it: a name is sent
    // as SNI and matched against the certificate's DNS names, an IPv4 or IPv6 literal against
    // its IP addresses. TLS 1.2 or newer, the chain verified against the system's roots and
    // settings.caFile's, then the pins. A session saved for host and port is offered and the
    // new one saved (a capped process-wide cache; ForgetTlsSessions empties it). Null when the
    // handshake failed; facts says why either way. The socket stays the caller's.
    static std::unique_ptr<TlsStream> Handshake(TlsSocket socket, const std::string& host,
                                                std::uint16_t port, const TlsSettings& settings,
                                                std::chrono::steady_clock::time_point deadline,
                                                TlsHandshakeFacts& facts,
                                                bool describeCertificate = false);
    ~TlsStream();
    TlsStream(const TlsStream&) = delete;
    TlsStream& operator=(const TlsStream&) = delete;

    // Writes every byte in order, in as few records as they fit in; false when the connection
    // fails first. Waits as long as the socket takes. Raises no signal in the host.
    bool SendAll(const char* data, std::size_t size);
    // One read of decrypted data, as platform::ReceiveSome: the count, 0 at the end of the
    // peer's data (close_notify, or the connection closed without it: the framing above tells
    // a cut reply), or -1 with errno (ETIME when timeout, if given, passed without a byte;
    // EINTR when a signal interrupted the wait; EPROTO for a broken record, ECONNRESET for a
    // reset).
    std::ptrdiff_t ReceiveSome(char* buffer, std::size_t capacity,
                               std::optional<std::chrono::milliseconds> timeout);

    struct State;

  private:
    explicit TlsStream(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// Drops every saved session and what was loaded for verification; the library's stop calls it
// (soap/connection.cpp registers it), so on Windows it runs inside DllMain and may call
// nothing outside kernel32 and the C runtime.
void ForgetTlsSessions() noexcept;

}  // namespace emrclient::platform
