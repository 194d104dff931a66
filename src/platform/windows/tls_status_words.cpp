// SPDX-License-Identifier: Apache-2.0
#include "platform/windows/tls_status_words.h"

#include <windows.h>

#include <cstdio>

namespace emrclient::platform {

namespace {

// Turns a numeric status into one line of text for a failure's detail. A constant table of these
// entries pairs a code with its symbolic name and a short explanation, and StatusWords scans it
// from the top, falling back to the bare number when nothing matches. Nothing is allocated before
// the returned string and no state changes, so calls need no order or lock.
struct StatusName {
    // Unsigned, because a value such as 0x80090300 does not fit a 32-bit long and would be a
    // narrowing error in the table's braces.
    unsigned long code;
    const char* name;
    // Ends the message after a comma, hence lower case and no full stop.
    const char* words;
};

// The codes a client handshake, a record or a certificate check gives; FormatMessage is not
// used because its text follows the system's language and Wine has none for most of these.
constexpr StatusName kNames[] = {
    {0x80090300UL, "SEC_E_INSUFFICIENT_MEMORY", "not enough memory"},
    {0x80090301UL, "SEC_E_INVALID_HANDLE", "the handle is not valid"},
    {0x80090302UL, "SEC_E_UNSUPPORTED_FUNCTION", "the peer asked for what is not supported"},
    {0x80090304UL, "SEC_E_INTERNAL_ERROR", "the TLS stack failed"},
    {0x80090308UL, "SEC_E_INVALID_TOKEN", "the peer's message was malformed"},
    {0x8009030DUL, "SEC_E_UNKNOWN_CREDENTIALS", "the credentials were refused"},
    {0x8009030EUL, "SEC_E_NO_CREDENTIALS", "no credentials are available"},
    {0x8009030FUL, "SEC_E_MESSAGE_ALTERED", "a record failed its integrity check"},
    {0x80090310UL, "SEC_E_OUT_OF_SEQUENCE", "a record came out of sequence"},
    {0x80090311UL, "SEC_E_NO_AUTHENTICATING_AUTHORITY", "no protocol could be enabled"},
    {0x80090317UL, "SEC_E_CONTEXT_EXPIRED", "the connection was closed"},
    {0x80090318UL, "SEC_E_INCOMPLETE_MESSAGE", "a message was cut short"},
    {0x80090321UL, "SEC_E_BUFFER_TOO_SMALL", "a buffer was too small"},
    {0x80090322UL, "SEC_E_WRONG_PRINCIPAL", "the certificate names another server"},
    {0x80090324UL, "SEC_E_TIME_SKEW", "the clocks differ too much"},
    {0x80090325UL, "SEC_E_UNTRUSTED_ROOT", "the chain ends at an untrusted root"},
    {0x80090326UL, "SEC_E_ILLEGAL_MESSAGE", "the peer sent a message that was not understood"},
    {0x80090327UL, "SEC_E_CERT_UNKNOWN", "the certificate could not be used"},
    {0x80090328UL, "SEC_E_CERT_EXPIRED", "the certificate has expired"},
    {0x80090329UL, "SEC_E_ENCRYPT_FAILURE", "a record could not be encrypted"},
    {0x80090330UL, "SEC_E_DECRYPT_FAILURE", "a record could not be decrypted"},
    {0x80090331UL, "SEC_E_ALGORITHM_MISMATCH", "client and server share no protocol or cipher"},
    {0x8009033AUL, "SEC_E_STRONG_CRYPTO_NOT_SUPPORTED", "strong cryptography is not available"},
    {0x80090349UL, "SEC_E_CERT_WRONG_USAGE", "the certificate is not for this use"},
    {0x80090350UL, "SEC_E_DOWNGRADE_DETECTED", "a protocol downgrade was detected"},
    {0x00090317UL, "SEC_I_CONTEXT_EXPIRED", "the peer closed the connection"},
    {0x00090321UL, "SEC_I_RENEGOTIATE", "the peer asked for a new handshake"},
    {0x80092010UL, "CRYPT_E_REVOKED", "the certificate was revoked"},
    {0x80096004UL, "TRUST_E_CERT_SIGNATURE", "a signature in the chain is not valid"},
    {0x800B0101UL, "CERT_E_EXPIRED", "a certificate is outside its validity dates"},
    {0x800B0109UL, "CERT_E_UNTRUSTEDROOT", "the chain ends at an untrusted root"},
    {0x800B010AUL, "CERT_E_CHAINING", "the chain leads to no root"},
    {0x800B010FUL, "CERT_E_CN_NO_MATCH", "the certificate names another server"},
    {0x800B0110UL, "CERT_E_WRONG_USAGE", "the certificate is not for server authentication"},
};

}  // namespace

std::string StatusWords(const char* what, long status) {
    // Failure codes arrive negative, as long has 32 bits on Windows: -2146893018 becomes
    // 0x80090326 here and can equal a table entry.
    const unsigned long code = static_cast<unsigned long>(status);
    // snprintf cuts a longer message to 199 characters and still terminates it; the explanation,
    // being last, is lost first.
    char text[200];
    for (const StatusName& known : kNames) {
        // The whole code must match: 0x80090317 and 0x00090317 differ in the top bit alone and
        // have entries of their own.
        if (known.code == code) {
            std::snprintf(text, sizeof text, "%s: %s (0x%08lX), %s", what, known.name, code,
                          known.words);
            return text;
        }
    }
    // Socket errors from the TLS stream end here too: WSAECONNRESET, 10054, gives "what:
    // 0x00002746". The eight-digit padding keeps leading zeros.
    std::snprintf(text, sizeof text, "%s: 0x%08lX", what, code);
    return text;
}

}  // namespace emrclient::platform
