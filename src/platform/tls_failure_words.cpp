// SPDX-License-Identifier: Apache-2.0
#include "platform/tls_stream.h"

namespace emrclient::platform {

// Turns a handshake's failure code into fixed text by a plain switch. The phrases are string
// literals, so a caller may keep the pointer and must not free it.
const char* TlsFailureWords(TlsFailure failure) {
    switch (failure) {
        case TlsFailure::None:
            return nullptr;
        case TlsFailure::UntrustedIssuer:
            return "untrusted issuer";
        case TlsFailure::NameMismatch:
            return "name mismatch";
        case TlsFailure::Expired:
            return "expired";
        case TlsFailure::ProtocolTooOld:
            return "protocol too old";
        case TlsFailure::PinMismatch:
            return "pin mismatch";
        case TlsFailure::HandshakeTimedOut:
            return "handshake timed out";
        case TlsFailure::CaFileUnreadable:
            return "CA file unreadable";
        case TlsFailure::HandshakeFailed:
            return "handshake failed";
    }
    // Reached only by a value outside the enumerators, since each has its case above; with no
    // default label, a compiler can warn when a new one lacks its words.
    return nullptr;
}

}  // namespace emrclient::platform
