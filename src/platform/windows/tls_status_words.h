// SPDX-License-Identifier: Apache-2.0
// SChannel's and CryptoAPI's error codes in words, for TlsHandshakeFacts::detail: check shows
// them to an administrator, who searches for the code's name more readily than for its number.
#pragma once

#include <string>

namespace emrclient::platform {

// "what: SEC_E_ILLEGAL_MESSAGE (0x80090326), the peer sent a message that was not understood";
// a code without a name of its own gives its number alone. status is a SECURITY_STATUS or an
// HRESULT of crypt32 (CERT_E_*).
std::string StatusWords(const char* what, long status);

}  // namespace emrclient::platform
