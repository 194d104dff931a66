// SPDX-License-Identifier: Apache-2.0
#include "platform/windows/tls_verify.h"

#include <ws2tcpip.h>

#include <cstdio>
#include <cstring>

#include "platform/windows/tls_status_words.h"
#include "platform/windows/tls_system_calls.h"

namespace emrclient::platform {

namespace {

// The SSL policy's checks, as wininet.h names them.
constexpr DWORD kIgnoreUnknownCa = 0x00000100;
constexpr DWORD kIgnoreNameInvalid = 0x00001000;
constexpr DWORD kIgnoreDateInvalid = 0x00002000;

// For the block CryptDecodeObjectEx allocates in HasAddress: CRYPT_DECODE_ALLOC_FLAG takes it from
// the local heap, so LocalFree is the matching release.
struct LocalFreeDeleter {
    void operator()(void* memory) const { LocalFree(memory); }
};

struct AddressInfoFree {
    void operator()(addrinfo* info) const { freeaddrinfo(info); }
};

struct TrustBit {
    DWORD bit;
    const char* name;
};

// The error bits ChainWords can spell out. A bit without an entry here still shows in the
// hexadecimal code at the end of the text, so a missing name loses no information.
constexpr TrustBit kTrustBits[] = {
    {CERT_TRUST_IS_NOT_TIME_VALID, "CERT_TRUST_IS_NOT_TIME_VALID"},
    {CERT_TRUST_IS_REVOKED, "CERT_TRUST_IS_REVOKED"},
    {CERT_TRUST_IS_NOT_SIGNATURE_VALID, "CERT_TRUST_IS_NOT_SIGNATURE_VALID"},
    {CERT_TRUST_IS_NOT_VALID_FOR_USAGE, "CERT_TRUST_IS_NOT_VALID_FOR_USAGE"},
    {CERT_TRUST_IS_UNTRUSTED_ROOT, "CERT_TRUST_IS_UNTRUSTED_ROOT"},
    {CERT_TRUST_IS_CYCLIC, "CERT_TRUST_IS_CYCLIC"},
    {CERT_TRUST_INVALID_EXTENSION, "CERT_TRUST_INVALID_EXTENSION"},
    {CERT_TRUST_INVALID_BASIC_CONSTRAINTS, "CERT_TRUST_INVALID_BASIC_CONSTRAINTS"},
    {CERT_TRUST_INVALID_NAME_CONSTRAINTS, "CERT_TRUST_INVALID_NAME_CONSTRAINTS"},
    {CERT_TRUST_IS_PARTIAL_CHAIN, "CERT_TRUST_IS_PARTIAL_CHAIN"},
    {CERT_TRUST_IS_EXPLICIT_DISTRUST, "CERT_TRUST_IS_EXPLICIT_DISTRUST"},
    {CERT_TRUST_HAS_NOT_SUPPORTED_CRITICAL_EXT, "CERT_TRUST_HAS_NOT_SUPPORTED_CRITICAL_EXT"},
};

// "the chain ...: CERT_TRUST_IS_UNTRUSTED_ROOT (0x00000020)", every error bit named.
std::string ChainWords(const char* what, DWORD errors) {
    std::string text = what;
    text += ':';
    for (const TrustBit& known : kTrustBits) {
        if ((errors & known.bit) != 0) {
            text += ' ';
            text += known.name;
        }
    }
    // The longest text is 13 characters, " (0x" with eight digits and ")", plus the terminator: 14
    // of the 16 bytes. A DWORD never needs more than eight hexadecimal digits.
    char code[16];
    std::snprintf(code, sizeof code, " (0x%08lX)", static_cast<unsigned long>(errors));
    return text + code;
}

// The certificates the server sent come with its certificate's store; the CA file's are added
// so that the chain can end at one of them.
ChainPointer BuildChain(const CERT_CONTEXT* certificate, HCERTSTORE caRoots, DWORD& error) {
    // A collection store lets the chain builder search both sources through one handle. It holds
    // no certificates of its own, so neither the server's store nor the CA file's is changed.
    StorePointer extra(TlsCalls().CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr));
    if (!extra ||
        (certificate->hCertStore != nullptr &&
         !TlsCalls().CertAddStoreToCollection(extra.get(), certificate->hCertStore, 0, 0)) ||
        (caRoots != nullptr && !TlsCalls().CertAddStoreToCollection(extra.get(), caRoots, 0, 0))) {
        // Read before the return closes the collection, since a later system call may overwrite
        // the thread's last error.
        error = GetLastError();
        return nullptr;
    }
    // Asks for a chain good for server authentication. A certificate whose usages exclude it gets
    // CERT_TRUST_IS_NOT_VALID_FOR_USAGE in the chain's status, which VerifyServerCertificate
    // reports as UntrustedIssuer.
    LPSTR usage[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = usage;
    const CERT_CHAIN_CONTEXT* chain = nullptr;
    // Success means that a chain was built, not that it is trusted: what is wrong with it stands
    // in TrustStatus, which the caller must read. The nulls choose the default chain engine and
    // the current time, and the flags of 0 request no revocation check.
    if (!TlsCalls().CertGetCertificateChain(nullptr, certificate, nullptr, extra.get(), &para, 0,
                                            nullptr, &chain)) {
        error = GetLastError();
        return nullptr;
    }
    return ChainPointer(chain);
}

// Byte for byte: CertCompareCertificate compares issuer and serial number alone, which a root
// made to look like the CA file's would pass.
bool SameCertificate(const CERT_CONTEXT* one, const CERT_CONTEXT* other) {
    // The lengths are compared first, so that memcmp never reads past the end of the shorter
    // encoding.
    return one->cbCertEncoded == other->cbCertEncoded &&
           std::memcmp(one->pbCertEncoded, other->pbCertEncoded, one->cbCertEncoded) == 0;
}

// Tells whether an untrusted root is one the CA file names. An empty chain or a missing store
// gives false, which leaves the untrusted-root error standing.
bool EndsAtCaFile(const CERT_CHAIN_CONTEXT* chain, HCERTSTORE caRoots) {
    if (caRoots == nullptr || chain->cChain == 0 || chain->rgpChain[0]->cElement == 0) {
        return false;
    }
    const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
    // Elements run from the server's certificate at index 0 up to the root, so the last one is
    // where the chain ends.
    const CERT_CONTEXT* root = simple->rgpElement[simple->cElement - 1]->pCertContext;
    const CERT_CONTEXT* candidate = nullptr;
    // The enumeration frees the context passed in as it moves on, and returns null at the end of
    // the store. So a full pass leaves nothing to free, while leaving the loop early must free the
    // current candidate.
    while ((candidate = TlsCalls().CertEnumCertificatesInStore(caRoots, candidate)) != nullptr) {
        if (SameCertificate(root, candidate)) {
            TlsCalls().CertFreeCertificateContext(candidate);
            return true;
        }
    }
    return false;
}

// Looks for the address among the IP entries of the subject alternative name extension. Without
// that extension, or when it cannot be decoded, the answer is false; the subject's common name is
// not consulted.
bool HasAddress(const CERT_CONTEXT* certificate, const std::vector<BYTE>& address) {
    const CERT_INFO* info = certificate->pCertInfo;
    const CERT_EXTENSION* extension =
        TlsCalls().CertFindExtension(szOID_SUBJECT_ALT_NAME2, info->cExtension, info->rgExtension);
    CERT_ALT_NAME_INFO* names = nullptr;
    DWORD size = 0;
    if (extension == nullptr ||
        !TlsCalls().CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME,
                                        extension->Value.pbData, extension->Value.cbData,
                                        CRYPT_DECODE_ALLOC_FLAG, nullptr, &names, &size)) {
        return false;
    }
    // The entries and the data they point to lie in the one decoded block, so this owner must
    // outlive the loop and a single release frees all of it.
    const std::unique_ptr<CERT_ALT_NAME_INFO, LocalFreeDeleter> owner(names);
    for (DWORD i = 0; i < names->cAltEntry; ++i) {
        const CERT_ALT_NAME_ENTRY& entry = names->rgAltEntry[i];
        // The length tells the families apart: 4 bytes for IPv4, 16 for IPv6. An IPv4 address
        // therefore does not match an entry holding its IPv6-mapped form.
        if (entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS &&
            entry.IPAddress.cbData == address.size() &&
            std::memcmp(entry.IPAddress.pbData, address.data(), address.size()) == 0) {
            return true;
        }
    }
    return false;
}

// Sorts a refusal by the SSL policy into the library's failures. The constants are signed
// HRESULTs, hence the casts to the DWORD of the status. A code not listed still counts as a
// refusal, as UntrustedIssuer.
TlsFailure FailureOfPolicy(DWORD error) {
    switch (error) {
        case DWORD(CERT_E_CN_NO_MATCH):
        case DWORD(SEC_E_WRONG_PRINCIPAL):
            return TlsFailure::NameMismatch;
        case DWORD(CERT_E_EXPIRED):
        case DWORD(SEC_E_CERT_EXPIRED):
            return TlsFailure::Expired;
        default:
            return TlsFailure::UntrustedIssuer;
    }
}

// The SSL policy for what the chain's own status does not say: the DNS name (serverName;
// null for none) and anything a later Windows adds. The dates and a root taken from the CA
// file are judged already.
TlsVerdict CheckSslPolicy(const CERT_CHAIN_CONTEXT* chain, const wchar_t* serverName,
                          bool anchoredByCaFile) {
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
    ssl.cbStruct = sizeof ssl;
    ssl.dwAuthType = AUTHTYPE_SERVER;
    // Each waived check is one judged elsewhere. A DNS name under a CA file root gives 0x2000 |
    // 0x100 = 0x2100; an address literal under a system root gives 0x2000 | 0x1000 = 0x3000.
    ssl.fdwChecks = kIgnoreDateInvalid | (anchoredByCaFile ? kIgnoreUnknownCa : 0) |
                    (serverName == nullptr ? kIgnoreNameInvalid : 0);
    ssl.pwszServerName = const_cast<wchar_t*>(serverName);
    CERT_CHAIN_POLICY_PARA para{};
    para.cbSize = sizeof para;
    // The same waivers for dates and root in the flags of the general policy parameter, beside
    // those in the SSL part.
    para.dwFlags = CERT_CHAIN_POLICY_IGNORE_ALL_NOT_TIME_VALID_FLAGS |
                   (anchoredByCaFile ? CERT_CHAIN_POLICY_ALLOW_UNKNOWN_CA_FLAG : 0);
    para.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS status{};
    status.cbSize = sizeof status;
    // The return value says whether the policy could be evaluated at all; its judgement is in
    // status.dwError. Both must be looked at before the certificate passes.
    if (!TlsCalls().CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &para,
                                                     &status)) {
        return {TlsFailure::UntrustedIssuer,
                StatusWords("the SSL policy could not be checked", long(GetLastError()))};
    }
    if (status.dwError != 0) {
        return {FailureOfPolicy(status.dwError),
                StatusWords("the SSL policy refused the certificate", long(status.dwError))};
    }
    return {};
}

TlsVerdict CheckName(const CERT_CONTEXT* certificate, const CERT_CHAIN_CONTEXT* chain,
                     const std::string& host, bool anchoredByCaFile) {
    std::vector<BYTE> address;
    if (!IsAddressLiteral(host, address)) {
        // The temporary wide string lives until the end of the full expression, so the pointer
        // stays valid throughout the check.
        return CheckSslPolicy(chain, WideHostName(host).c_str(), anchoredByCaFile);
    }
    // The SSL policy matches an address literal against DNS names on some Windows versions;
    // OpenSSL matches it against the IP addresses alone, and so does this.
    if (!HasAddress(certificate, address)) {
        return {TlsFailure::NameMismatch, "the certificate names no IP address " + host};
    }
    // The address has matched by now; the null name turns off the policy's own name check while
    // the rest of the policy still applies.
    return CheckSslPolicy(chain, nullptr, anchoredByCaFile);
}

}  // namespace

std::wstring WideHostName(const std::string& host) {
    // The first call counts the UTF-16 units and the second fills them. The length is given
    // explicitly, so no terminator is counted; an empty host or a failed conversion yields an
    // empty string.
    const int units = MultiByteToWideChar(CP_UTF8, 0, host.data(), int(host.size()), nullptr, 0);
    std::wstring wide(std::size_t(units > 0 ? units : 0), L'\0');
    if (units > 0) {
        MultiByteToWideChar(CP_UTF8, 0, host.data(), int(host.size()), &wide[0], units);
    }
    return wide;
}

bool IsAddressLiteral(const std::string& host, std::vector<BYTE>& address) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Accepts numeric forms alone, so a DNS name fails here at once instead of causing a lookup.
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (host.empty() || getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 ||
        found == nullptr) {
        return false;
    }
    const std::unique_ptr<addrinfo, AddressInfoFree> owner(found);
    if (found->ai_family == AF_INET) {
        const auto* ip = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
        const auto* bytes = reinterpret_cast<const BYTE*>(&ip->sin_addr);
        address.assign(bytes, bytes + 4);
        return true;
    }
    if (found->ai_family == AF_INET6) {
        const auto* ip = reinterpret_cast<const sockaddr_in6*>(found->ai_addr);
        const auto* bytes = reinterpret_cast<const BYTE*>(&ip->sin6_addr);
        address.assign(bytes, bytes + 16);
        return true;
    }
    return false;
}

TlsVerdict VerifyServerCertificate(const CERT_CONTEXT* certificate, const std::string& host,
                                   HCERTSTORE caRoots) {
    DWORD error = 0;
    const ChainPointer chain = BuildChain(certificate, caRoots, error);
    if (!chain) {
        return {TlsFailure::UntrustedIssuer,
                StatusWords("no certificate chain could be built", long(error))};
    }
    // Badly nested validity periods are not counted as an error; each certificate's own dates
    // still are, through CERT_TRUST_IS_NOT_TIME_VALID.
    DWORD errors = chain->TrustStatus.dwErrorStatus & ~CERT_TRUST_IS_NOT_TIME_NESTED;
    bool anchoredByCaFile = false;
    // The system does not know the CA file's roots and marks such a chain untrusted. The bit is
    // cleared just for a root found in caRoots, and the other bits stay: 0x21 (untrusted root and
    // dates) becomes 0x01.
    if ((errors & CERT_TRUST_IS_UNTRUSTED_ROOT) != 0 && EndsAtCaFile(chain.get(), caRoots)) {
        errors &= ~CERT_TRUST_IS_UNTRUSTED_ROOT;
        anchoredByCaFile = true;
    }
    // Date errors are set aside here so that the name is judged before them. With any other bit
    // left the issuer fails first, though the text names the date bit too.
    if ((errors & ~CERT_TRUST_IS_NOT_TIME_VALID) != 0) {
        return {TlsFailure::UntrustedIssuer,
                ChainWords("the certificate chain leads to no trusted root", errors)};
    }
    TlsVerdict verdict = CheckName(certificate, chain.get(), host, anchoredByCaFile);
    // Past the check above, errors can hold the date bit alone. An expired certificate for the
    // wrong host therefore stays NameMismatch, and Expired is reported when the name and policy
    // passed.
    if (verdict.failure == TlsFailure::None && errors != 0) {
        verdict = {TlsFailure::Expired,
                   ChainWords("a certificate of the chain is outside its validity dates", errors)};
    }
    return verdict;
}

}  // namespace emrclient::platform
