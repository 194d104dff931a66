// SPDX-License-Identifier: Apache-2.0
// SChannel's client over the exchange's socket, which is non-blocking (the command-line host's
// is blocking): every read is one select and recv bounded by what is left of the handshake's
// deadline or the read's time-out (platform/windows/tls_socket.h). SChannel only turns bytes into
// bytes here: the server's certificate is checked afterwards by the library
// (platform/windows/tls_verify.h), and the credential is the process's
// (platform/windows/tls_credential.h).
#include "platform/tls_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/windows/tls_ca_file.h"
#include "platform/windows/tls_certificate.h"
#include "platform/windows/tls_credential.h"
#include "platform/windows/tls_handles.h"
#include "platform/windows/tls_socket.h"
#include "platform/windows/tls_status_words.h"
#include "platform/windows/tls_system_calls.h"
#include "platform/windows/tls_verify.h"

namespace emrclient::platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kRecordHeader = 5;
constexpr unsigned char kAlertRecord = 21;
// The longest record TLS 1.2 allows: 2^14 bytes of data grown by up to 2048 in encryption.
constexpr std::size_t kMaxRecordBody = 16384 + 2048;
constexpr std::size_t kRecordLimit = kRecordHeader + kMaxRecordBody;
// A handshake message (the server's certificates) may span records that SChannel wants whole;
// a server that needs more than this is not worth waiting for.
constexpr std::size_t kHandshakeLimit = std::size_t{256} << 10;
// Records encrypted before one send: few sends for a large request, bounded memory.
constexpr std::size_t kSendBatch = std::size_t{64} << 10;

constexpr ULONG kRequestFlags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT |
                                ISC_REQ_CONFIDENTIALITY | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                                ISC_REQ_EXTENDED_ERROR | ISC_REQ_MANUAL_CRED_VALIDATION;

SecBuffer Buffer(ULONG type, void* data, std::size_t length) {
    SecBuffer buffer;
    buffer.cbBuffer = static_cast<ULONG>(length);
    buffer.BufferType = type;
    buffer.pvBuffer = data;
    return buffer;
}

// What the server's first record says of its protocol, for a handshake SChannel refused. To a
// client that offers TLS 1.2 alone, a server of TLS 1.1 or older answers with its own older
// ServerHello, and one that refuses 1.2 (a TLS 1.3-only server) with an alert protocol_version.
// SChannel words the first as SEC_E_ALGORITHM_MISMATCH or SEC_E_UNSUPPORTED_FUNCTION on Windows
// and Wine as SEC_E_INTERNAL_ERROR for every refusal, so the record decides where it can.
enum class ServerStart { Unknown, TooOld, WantsNewer, Other };

ServerStart ReadServerStart(const std::string& bytes) {
    constexpr unsigned char kHandshake = 22;
    constexpr unsigned char kProtocolVersion = 70;
    constexpr unsigned char kServerHello = 2;
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    if (bytes.size() >= 7 && byte(0) == kAlertRecord) {
        return byte(6) == kProtocolVersion ? ServerStart::WantsNewer : ServerStart::Other;
    }
    if (bytes.size() >= 11 && byte(0) == kHandshake && byte(5) == kServerHello) {
        const unsigned version = byte(9) << 8 | byte(10);
        return version < 0x0303 ? ServerStart::TooOld : ServerStart::Other;
    }
    return ServerStart::Unknown;
}

void NoteRefusal(long status, const std::string& serverStart, TlsHandshakeFacts& facts) {
    const ServerStart start = ReadServerStart(serverStart);
    const bool tooOld = start == ServerStart::TooOld ||
                        (start == ServerStart::Unknown && (status == SEC_E_ALGORITHM_MISMATCH ||
                                                           status == SEC_E_UNSUPPORTED_FUNCTION));
    facts.failure = tooOld ? TlsFailure::ProtocolTooOld : TlsFailure::HandshakeFailed;
    const char* what = tooOld ? "the server offers nothing newer than TLS 1.1"
                       : start == ServerStart::WantsNewer
                           ? "the server refused TLS 1.2 (it may want TLS 1.3, not offered here)"
                           : "the handshake failed";
    facts.detail = StatusWords(what, status);
}

const char* ProtocolName(DWORD protocol) {
    if ((protocol & SP_PROT_TLS1_3) != 0) {
        return "TLSv1.3";
    }
    if ((protocol & SP_PROT_TLS1_2) != 0) {
        return "TLSv1.2";
    }
    if ((protocol & SP_PROT_TLS1_1) != 0) {
        return "TLSv1.1";
    }
    if ((protocol & SP_PROT_TLS1_0) != 0) {
        return "TLSv1";
    }
    return (protocol & SP_PROT_SSL3) != 0 ? "SSLv3" : "";
}

const char* AlgorithmName(ALG_ID algorithm) {
    switch (algorithm) {
        case CALG_ECDH_EPHEM:
            return "ECDHE";
        case CALG_DH_EPHEM:
            return "DHE";
        case CALG_ECDH:
            return "ECDH";
        case CALG_RSA_KEYX:
            return "RSA";
        case CALG_AES_128:
        case CALG_AES_192:
        case CALG_AES_256:
        case CALG_AES:
            return "AES";
        case CALG_3DES:
            return "3DES";
        case CALG_RC4:
            return "RC4";
        case CALG_SHA1:
            return "SHA";
        case CALG_SHA_256:
            return "SHA256";
        case CALG_SHA_384:
            return "SHA384";
        case CALG_SHA_512:
            return "SHA512";
        case CALG_MD5:
            return "MD5";
        default:
            return "?";
    }
}

// "ECDHE-AES256-SHA384": the suite as far as SECPKG_ATTR_CONNECTION_INFO tells it, for a
// SChannel without SECPKG_ATTR_CIPHER_INFO (Windows before 10, and Wine).
std::string CipherOfConnection(const SecPkgContext_ConnectionInfo& info) {
    return std::string(AlgorithmName(info.aiExch)) + '-' + AlgorithmName(info.aiCipher) +
           std::to_string(info.dwCipherStrength) + '-' + AlgorithmName(info.aiHash);
}

std::string Utf8(const wchar_t* text) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) {
        return std::string();
    }
    std::string utf8(std::size_t(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &utf8[0], bytes, nullptr, nullptr);
    utf8.resize(std::size_t(bytes - 1));
    return utf8;
}

bool PinMatches(const std::string& pin, const std::vector<std::string>& pins) {
    return !pin.empty() && std::find(pins.begin(), pins.end(), pin) != pins.end();
}

}  // namespace

struct TlsStream::State {
    TlsSocket socket = 0;
    // Before the context, so that the context is deleted first.
    std::shared_ptr<TlsCredential> credential;
    ContextOwner context;
    ULONG requestFlags = kRequestFlags;
    // The server's DNS name, sent as SNI and naming SChannel's session; empty for an address.
    std::wstring target;
    SecPkgContext_StreamSizes sizes{};
    // Received and not yet decrypted: incoming[0, incomingLength).
    std::vector<char> incoming = std::vector<char>(kRecordLimit);
    std::size_t incomingLength = 0;
    // Decrypted and not yet read: plain[plainOffset, end).
    std::vector<char> plain;
    std::size_t plainOffset = 0;
    // The verified certificate: a renegotiation must not bring another.
    CertificatePointer certificate;
    bool established = false;
    bool ended = false;
    // False once the connection failed: no close_notify is sent on a broken stream.
    bool healthy = true;
    // A record failed: every later read fails too.
    bool broken = false;
};

namespace {

// ---- Socket reads into State::incoming.

// One read bounded by deadline (none: without end), growing the buffer up to limit when it is
// full; as ReceiveOnSocket, with ETIME once the deadline has passed and EPROTO when the
// peer's message outgrows limit.
std::ptrdiff_t ReadMore(TlsStream::State& state, const std::optional<Clock::time_point>& deadline,
                        std::size_t limit) {
    if (state.incomingLength == state.incoming.size()) {
        if (state.incoming.size() >= limit) {
            errno = EPROTO;
            return -1;
        }
        state.incoming.resize(std::min(limit, state.incoming.size() * 2));
    }
    const std::ptrdiff_t received =
        ReceiveOnSocket(state.socket, state.incoming.data() + state.incomingLength,
                        state.incoming.size() - state.incomingLength, deadline);
    if (received > 0) {
        state.incomingLength += static_cast<std::size_t>(received);
    }
    return received;
}

// What SChannel left unread of the input, at its end, moved to the buffer's start.
void KeepUnread(TlsStream::State& state, const SecBuffer& extra) {
    const bool some = extra.BufferType == SECBUFFER_EXTRA && extra.cbBuffer > 0 &&
                      extra.cbBuffer <= state.incomingLength;
    if (some) {
        std::memmove(state.incoming.data(),
                     state.incoming.data() + state.incomingLength - extra.cbBuffer, extra.cbBuffer);
    }
    state.incomingLength = some ? extra.cbBuffer : 0;
}

// ---- The handshake.

// One InitializeSecurityContext step on input (null for the first), the token to send in
// token. The context handle is the state's from the first step that succeeds.
long Step(TlsStream::State& state, SecBufferDesc* input, ContextBufferPointer& token,
          ULONG& tokenLength) {
    SecBuffer output = Buffer(SECBUFFER_TOKEN, nullptr, 0);
    SecBufferDesc outputs{SECBUFFER_VERSION, 1, &output};
    ULONG attributes = 0;
    const bool first = state.context.get() == nullptr;
    const long status = TlsCalls().InitializeSecurityContextW(
        state.credential->get(), state.context.get(),
        state.target.empty() ? nullptr : &state.target[0], state.requestFlags, 0, 0, input, 0,
        state.context.Out(), &outputs, &attributes, nullptr);
    token.reset(output.pvBuffer);
    tokenLength = output.pvBuffer != nullptr ? output.cbBuffer : 0;
    if (first && status >= 0) {
        state.context.Set();
    }
    return status;
}

// The next step on what has come in; SChannel's unread rest stays for the step after.
long StepOnIncoming(TlsStream::State& state, ContextBufferPointer& token, ULONG& tokenLength) {
    SecBuffer inputs[2] = {Buffer(SECBUFFER_TOKEN, state.incoming.data(), state.incomingLength),
                           Buffer(SECBUFFER_EMPTY, nullptr, 0)};
    SecBufferDesc input{SECBUFFER_VERSION, 2, inputs};
    const long status = Step(state, &input, token, tokenLength);
    // An incomplete message is kept whole; a request for credentials leaves the input to the
    // step that continues without them.
    if (status != SEC_E_INCOMPLETE_MESSAGE && status != SEC_I_INCOMPLETE_CREDENTIALS) {
        KeepUnread(state, inputs[1]);
    }
    return status;
}

// Reads the server's next bytes for the handshake; false with facts filled when none came.
bool ReadForHandshake(TlsStream::State& state, std::optional<Clock::time_point> deadline,
                      std::string& serverStart, TlsHandshakeFacts& facts) {
    const std::ptrdiff_t received = ReadMore(state, deadline, kHandshakeLimit);
    if (received > 0) {
        if (serverStart.empty()) {
            serverStart.assign(state.incoming.data(), std::min<std::size_t>(16, received));
        }
        return true;
    }
    if (received < 0 && errno == ETIME) {
        facts.failure = TlsFailure::HandshakeTimedOut;
        facts.detail = "no handshake within the connect time-out";
    } else {
        facts.failure = TlsFailure::HandshakeFailed;
        facts.detail = received == 0
                           ? "the server closed the connection during the handshake"
                           : StatusWords("the connection failed during the handshake", long(errno));
    }
    return false;
}

// Runs InitializeSecurityContext until done, refused or past deadline, from status (the last
// step's) with its token to send. Reads only when SChannel has nothing left to work on, since
// a blocking read for bytes already received would wait for the deadline.
bool Negotiate(TlsStream::State& state, long status, ContextBufferPointer token, ULONG tokenLength,
               std::optional<Clock::time_point> deadline, TlsHandshakeFacts& facts) {
    std::string serverStart;
    for (;;) {
        // A refusal's token is the alert that tells the server why.
        if (tokenLength > 0 &&
            !SendOnSocket(state.socket, static_cast<const char*>(token.get()), tokenLength) &&
            status >= 0) {
            facts.failure = TlsFailure::HandshakeFailed;
            facts.detail = StatusWords("the handshake could not be sent", long(errno));
            return false;
        }
        token.reset();
        if (status == SEC_E_OK) {
            return true;
        }
        if (status < 0 && status != SEC_E_INCOMPLETE_MESSAGE) {
            NoteRefusal(status, serverStart, facts);
            return false;
        }
        if (status == SEC_I_INCOMPLETE_CREDENTIALS) {
            // The server asks for a client certificate; the handshake goes on without one,
            // and a second request means SChannel will not.
            if ((state.requestFlags & ISC_REQ_USE_SUPPLIED_CREDS) != 0) {
                NoteRefusal(status, serverStart, facts);
                return false;
            }
            state.requestFlags |= ISC_REQ_USE_SUPPLIED_CREDS;
        } else if ((state.incomingLength == 0 || status == SEC_E_INCOMPLETE_MESSAGE) &&
                   !ReadForHandshake(state, deadline, serverStart, facts)) {
            return false;
        }
        status = StepOnIncoming(state, token, tokenLength);
    }
}

bool RunHandshake(TlsStream::State& state, Clock::time_point deadline, TlsHandshakeFacts& facts) {
    ContextBufferPointer token;
    ULONG tokenLength = 0;
    const long status = Step(state, nullptr, token, tokenLength);
    return Negotiate(state, status, std::move(token), tokenLength, deadline, facts);
}

// ---- After the handshake: what was agreed, and the server's certificate.

bool NoteAgreement(TlsStream::State& state, TlsHandshakeFacts& facts) {
    CtxtHandle* context = state.context.get();
    SecPkgContext_ConnectionInfo connection{};
    long status =
        TlsCalls().QueryContextAttributesW(context, SECPKG_ATTR_STREAM_SIZES, &state.sizes);
    if (status == SEC_E_OK) {
        status =
            TlsCalls().QueryContextAttributesW(context, SECPKG_ATTR_CONNECTION_INFO, &connection);
    }
    if (status != SEC_E_OK || state.sizes.cbMaximumMessage == 0) {
        facts.failure = TlsFailure::HandshakeFailed;
        facts.detail = StatusWords("the connection's parameters are unknown", status);
        return false;
    }
    facts.protocol = ProtocolName(connection.dwProtocol);
    SecPkgContext_CipherInfo cipher{};
    cipher.dwVersion = SECPKGCONTEXT_CIPHERINFO_V1;
    facts.cipher =
        TlsCalls().QueryContextAttributesW(context, SECPKG_ATTR_CIPHER_INFO, &cipher) == SEC_E_OK
            ? Utf8(cipher.szCipherSuite)
            : std::string();
    // Wine names some suites in part only ("..._AES_256_GCM_<unknown>").
    if (facts.cipher.empty() || facts.cipher.find('<') != std::string::npos) {
        facts.cipher = CipherOfConnection(connection);
    }
    SecPkgContext_SessionInfo session{};
    facts.resumed = TlsCalls().QueryContextAttributesW(context, SECPKG_ATTR_SESSION_INFO,
                                                       &session) == SEC_E_OK &&
                    (session.dwFlags & SSL_SESSION_RECONNECT) != 0;
    // The credential enables TLS 1.2 alone; this holds should a system's policy widen it.
    if ((connection.dwProtocol & (SP_PROT_TLS1_2 | SP_PROT_TLS1_3)) == 0) {
        facts.failure = TlsFailure::ProtocolTooOld;
        facts.detail = "the server agreed on a protocol older than TLS 1.2";
        return false;
    }
    return true;
}

CertificatePointer RemoteCertificate(TlsStream::State& state) {
    const CERT_CONTEXT* certificate = nullptr;
    if (TlsCalls().QueryContextAttributesW(state.context.get(), SECPKG_ATTR_REMOTE_CERT_CONTEXT,
                                           &certificate) != SEC_E_OK) {
        return nullptr;
    }
    return CertificatePointer(certificate);
}

bool CheckServer(TlsStream::State& state, const std::string& host, const TlsSettings& settings,
                 HCERTSTORE caRoots, bool describeCertificate, TlsHandshakeFacts& facts) {
    state.certificate = RemoteCertificate(state);
    if (!state.certificate) {
        facts.failure = TlsFailure::UntrustedIssuer;
        facts.detail = "the server sent no certificate";
        return false;
    }
    if (describeCertificate) {
        facts.certificate = DescribeCertificate(state.certificate.get());
    }
    const TlsVerdict verdict = VerifyServerCertificate(state.certificate.get(), host, caRoots);
    if (verdict.failure != TlsFailure::None) {
        facts.failure = verdict.failure;
        facts.detail = verdict.detail;
        return false;
    }
    if (!settings.pins.empty() && !PinMatches(PinOf(state.certificate.get()), settings.pins)) {
        facts.failure = TlsFailure::PinMismatch;
        facts.detail = "the server's key is none of the pinned ones";
        return false;
    }
    return true;
}

// ---- Records after the handshake.

enum class Record { Incomplete, Complete, Broken };

Record NextRecord(const TlsStream::State& state) {
    if (state.incomingLength < kRecordHeader) {
        return Record::Incomplete;
    }
    const auto* header = reinterpret_cast<const unsigned char*>(state.incoming.data());
    const std::size_t body = std::size_t{header[3]} << 8 | header[4];
    if (body > kMaxRecordBody) {
        return Record::Broken;
    }
    return state.incomingLength >= kRecordHeader + body ? Record::Complete : Record::Incomplete;
}

// A renegotiation, or TLS 1.3's messages after the handshake (tickets), which SChannel hands
// back to InitializeSecurityContext. The server must keep the certificate it was verified with.
bool Renegotiate(TlsStream::State& state, std::optional<Clock::time_point> deadline) {
    ContextBufferPointer token;
    ULONG tokenLength = 0;
    const long status = StepOnIncoming(state, token, tokenLength);
    TlsHandshakeFacts facts;
    if (!Negotiate(state, status, std::move(token), tokenLength, deadline, facts)) {
        return false;
    }
    const CertificatePointer now = RemoteCertificate(state);
    return now && now->cbCertEncoded == state.certificate->cbCertEncoded &&
           std::memcmp(now->pbCertEncoded, state.certificate->pbCertEncoded, now->cbCertEncoded) ==
               0;
}

enum class Decrypted { Data, Closed, MoreNeeded, Failed };

// Decrypts the record at the start of incoming into plain.
Decrypted DecryptRecord(TlsStream::State& state, std::optional<Clock::time_point> deadline) {
    SecBuffer buffers[4] = {Buffer(SECBUFFER_DATA, state.incoming.data(), state.incomingLength),
                            Buffer(SECBUFFER_EMPTY, nullptr, 0),
                            Buffer(SECBUFFER_EMPTY, nullptr, 0),
                            Buffer(SECBUFFER_EMPTY, nullptr, 0)};
    SecBufferDesc message{SECBUFFER_VERSION, 4, buffers};
    const bool alert = static_cast<unsigned char>(state.incoming[0]) == kAlertRecord;
    const long status = TlsCalls().DecryptMessage(state.context.get(), &message, 0, nullptr);
    if (status == SEC_E_INCOMPLETE_MESSAGE) {
        return Decrypted::MoreNeeded;
    }
    if (status == SEC_I_CONTEXT_EXPIRED) {
        return Decrypted::Closed;
    }
    if (status != SEC_E_OK && status != SEC_I_RENEGOTIATE) {
        return Decrypted::Failed;
    }
    SecBuffer extra = Buffer(SECBUFFER_EMPTY, nullptr, 0);
    std::size_t data = 0;
    for (const SecBuffer& buffer : buffers) {
        if (buffer.BufferType == SECBUFFER_DATA && buffer.cbBuffer > 0) {
            const char* bytes = static_cast<const char*>(buffer.pvBuffer);
            state.plain.insert(state.plain.end(), bytes, bytes + buffer.cbBuffer);
            data += buffer.cbBuffer;
        } else if (buffer.BufferType == SECBUFFER_EXTRA) {
            extra = buffer;
        }
    }
    KeepUnread(state, extra);
    if (status == SEC_I_RENEGOTIATE && !Renegotiate(state, deadline)) {
        return Decrypted::Failed;
    }
    // Wine decrypts a close_notify to nothing with SEC_E_OK where Windows says
    // SEC_I_CONTEXT_EXPIRED; an alert record that passes decryption can be no other, since TLS
    // 1.2 shows a record's type and a fatal alert fails.
    return alert && data == 0 ? Decrypted::Closed : Decrypted::Data;
}

std::ptrdiff_t Deliver(TlsStream::State& state, char* buffer, std::size_t capacity) {
    const std::size_t length = std::min(capacity, state.plain.size() - state.plainOffset);
    std::memcpy(buffer, state.plain.data() + state.plainOffset, length);
    state.plainOffset += length;
    if (state.plainOffset == state.plain.size()) {
        state.plain.clear();
        state.plainOffset = 0;
    }
    return static_cast<std::ptrdiff_t>(length);
}

// Appends to batch one record of data's first length bytes, at most the stream's largest
// message.
bool AppendRecord(TlsStream::State& state, const char* data, std::size_t length,
                  std::vector<char>& batch) {
    const SecPkgContext_StreamSizes& sizes = state.sizes;
    const std::size_t start = batch.size();
    batch.resize(start + sizes.cbHeader + length + sizes.cbTrailer);
    char* header = batch.data() + start;
    std::memcpy(header + sizes.cbHeader, data, length);
    SecBuffer buffers[4] = {
        Buffer(SECBUFFER_STREAM_HEADER, header, sizes.cbHeader),
        Buffer(SECBUFFER_DATA, header + sizes.cbHeader, length),
        Buffer(SECBUFFER_STREAM_TRAILER, header + sizes.cbHeader + length, sizes.cbTrailer),
        Buffer(SECBUFFER_EMPTY, nullptr, 0)};
    SecBufferDesc message{SECBUFFER_VERSION, 4, buffers};
    if (TlsCalls().EncryptMessage(state.context.get(), 0, &message, 0) != SEC_E_OK) {
        return false;
    }
    // The trailer may come out shorter than its room; header, data and trailer stay adjacent.
    batch.resize(start + buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer);
    return true;
}

// The handshake but its clock: the CA file, the credential, SChannel's steps, what was agreed,
// and the checks of the server.
bool Establish(TlsStream::State& state, const std::string& host, const TlsSettings& settings,
               Clock::time_point deadline, bool describeCertificate, TlsHandshakeFacts& facts) {
    if (LoadTlsSystemCalls() == nullptr) {
        facts.failure = TlsFailure::HandshakeFailed;
        facts.detail = "this Windows has no SChannel or certificate store calls";
        return false;
    }
    StorePointer caRoots;
    if (settings.caFile) {
        caRoots = LoadCaFile(*settings.caFile, facts.detail);
        if (!caRoots) {
            facts.failure = TlsFailure::CaFileUnreadable;
            return false;
        }
    }
    long status = SEC_E_OK;
    state.credential = ShareTlsCredential(status);
    if (!state.credential) {
        facts.failure = TlsFailure::HandshakeFailed;
        facts.detail = StatusWords("SChannel refused the credential", status);
        return false;
    }
    std::vector<BYTE> address;
    if (!IsAddressLiteral(host, address)) {
        state.target = WideHostName(host);
    }
    return RunHandshake(state, deadline, facts) && NoteAgreement(state, facts) &&
           CheckServer(state, host, settings, caRoots.get(), describeCertificate, facts);
}

// A close_notify, sent when it fits at once; SChannel makes it through the context.
void SendCloseNotify(TlsStream::State& state) {
    DWORD kind = SCHANNEL_SHUTDOWN;
    SecBuffer control = Buffer(SECBUFFER_TOKEN, &kind, sizeof kind);
    SecBufferDesc controls{SECBUFFER_VERSION, 1, &control};
    if (TlsCalls().ApplyControlToken(state.context.get(), &controls) != SEC_E_OK) {
        return;
    }
    ContextBufferPointer token;
    ULONG tokenLength = 0;
    const long status = Step(state, nullptr, token, tokenLength);
    if ((status == SEC_E_OK || status == SEC_I_CONTEXT_EXPIRED) && tokenLength > 0) {
        SendOnSocket(state.socket, static_cast<const char*>(token.get()), tokenLength);
    }
}

}  // namespace

TlsStream::TlsStream(std::unique_ptr<State> state) : state_(std::move(state)) {}

TlsStream::~TlsStream() {
    if (state_->established && state_->healthy) {
        SendCloseNotify(*state_);
    }
}

// port does not name the session: SChannel keys its sessions on the target name alone.
std::unique_ptr<TlsStream> TlsStream::Handshake(TlsSocket socket, const std::string& host,
                                                std::uint16_t, const TlsSettings& settings,
                                                Clock::time_point deadline,
                                                TlsHandshakeFacts& facts,
                                                bool describeCertificate) {
    const Clock::time_point start = Clock::now();
    facts = TlsHandshakeFacts{};
    auto state = std::make_unique<State>();
    state->socket = socket;
    const bool done = Establish(*state, host, settings, deadline, describeCertificate, facts);
    facts.duration = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    if (!done) {
        state->healthy = false;
        return nullptr;
    }
    state->established = true;
    return std::unique_ptr<TlsStream>(new TlsStream(std::move(state)));
}

bool TlsStream::SendAll(const char* data, std::size_t size) {
    State& state = *state_;
    std::vector<char> batch;
    while (state.healthy && size > 0) {
        batch.clear();
        while (size > 0 && batch.size() < kSendBatch) {
            const std::size_t length = std::min<std::size_t>(size, state.sizes.cbMaximumMessage);
            if (!AppendRecord(state, data, length, batch)) {
                state.healthy = false;
                return false;
            }
            data += length;
            size -= length;
        }
        state.healthy = SendOnSocket(state.socket, batch.data(), batch.size());
    }
    return state.healthy;
}

std::ptrdiff_t TlsStream::ReceiveSome(char* buffer, std::size_t capacity,
                                      std::optional<std::chrono::milliseconds> timeout) {
    State& state = *state_;
    std::optional<Clock::time_point> deadline;
    if (timeout) {
        deadline = Clock::now() + *timeout;
    }
    for (;;) {
        if (state.plainOffset < state.plain.size()) {
            return Deliver(state, buffer, capacity);
        }
        if (state.ended) {
            return 0;
        }
        if (state.broken) {
            errno = EPROTO;
            return -1;
        }
        const Record record = NextRecord(state);
        Decrypted decrypted =
            record == Record::Complete ? DecryptRecord(state, deadline) : Decrypted::MoreNeeded;
        if (record == Record::Broken || decrypted == Decrypted::Failed) {
            state.broken = true;
            state.healthy = false;
            errno = EPROTO;
            return -1;
        }
        if (decrypted == Decrypted::Closed) {
            state.ended = true;
        } else if (decrypted == Decrypted::MoreNeeded) {
            // The end of the socket without close_notify is an end too: the framing above
            // tells a cut reply.
            const std::ptrdiff_t received = ReadMore(state, deadline, kRecordLimit);
            if (received < 0) {
                return -1;
            }
            state.ended = received == 0;
        }
    }
}

// Inside DllMain on the way out: only the credential's retirement, which calls kernel32 alone.
// Nothing else is kept across handshakes: the CA file is read by each.
void ForgetTlsSessions() noexcept {
    RetireTlsCredential();
}

}  // namespace emrclient::platform
