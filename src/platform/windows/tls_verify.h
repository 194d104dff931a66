// SPDX-License-Identifier: Apache-2.0
// The server's certificate checked as a browser checks it, by the library rather than by
// SChannel (SCH_CRED_MANUAL_CRED_VALIDATION): SChannel alone cannot trust the roots of
// kTlsCaFileVariable beside the system's, nor say which check failed in the words of
// TlsFailure.
#pragma once

#include <string>
#include <vector>

#include "platform/tls_stream.h"
#include "platform/windows/tls_handles.h"

namespace emrclient::platform {

struct TlsVerdict {
    TlsFailure failure = TlsFailure::None;
    std::string detail;
};

// Whether host is an IPv4 or IPv6 literal, with its address in network order. Needs Winsock
// started, as every exchange has it.
bool IsAddressLiteral(const std::string& host, std::vector<BYTE>& address);

// host as SChannel and the SSL policy take a server's name: UTF-16.
std::wstring WideHostName(const std::string& host);

// The chain from certificate (with the certificates the server sent beside it) to a root the
// system trusts or one of caRoots (may be null), then the name: host's DNS names through the
// SSL policy, an address literal against the certificate's IP addresses. The first failure in
// the order OpenSSL checks them on Linux: the issuer, the name, the dates.
TlsVerdict VerifyServerCertificate(const CERT_CONTEXT* certificate, const std::string& host,
                                   HCERTSTORE caRoots);

}  // namespace emrclient::platform
