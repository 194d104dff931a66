// SPDX-License-Identifier: Apache-2.0
#include "platform/windows/tls_certificate.h"

#include <cstdio>
#include <vector>

#include "platform/pin_text.h"
#include "platform/windows/tls_system_calls.h"

namespace emrclient::platform {

namespace {

// CryptoAPI's AES provider, not BCrypt: advapi32 is imported already, and PROV_RSA_AES has
// SHA-256 from Windows XP SP3 on, BCrypt only from Vista and in a DLL of its own.
bool Sha256(const std::vector<BYTE>& bytes, Sha256Digest& digest) {
    ProviderOwner provider;
    HashOwner hash;
    DWORD length = DWORD(digest.size());
    return CryptAcquireContextW(provider.Out(), nullptr, nullptr, PROV_RSA_AES,
                                CRYPT_VERIFYCONTEXT | CRYPT_SILENT) &&
           CryptCreateHash(provider.get(), CALG_SHA_256, 0, 0, hash.Out()) &&
           CryptHashData(hash.get(), bytes.data(), DWORD(bytes.size()), 0) &&
           CryptGetHashParam(hash.get(), HP_HASHVAL, digest.data(), &length, 0) &&
           length == digest.size();
}

// The DN as OpenSSL prints it with XN_FLAG_SEP_CPLUS_SPC: "CN=emr.example, O=Ward 7", in the
// certificate's order, UTF-8.
std::string NameText(const CERT_NAME_BLOB& name) {
    CERT_NAME_BLOB copy = name;
    // Values as they stand: OpenSSL quotes none, CertNameToStr would quote a value with a space.
    const DWORD flags = CERT_X500_NAME_STR | CERT_NAME_STR_NO_QUOTING_FLAG;
    const DWORD units = TlsCalls().CertNameToStrW(X509_ASN_ENCODING, &copy, flags, nullptr, 0);
    if (units <= 1) {
        return std::string();
    }
    std::vector<wchar_t> wide(units);
    TlsCalls().CertNameToStrW(X509_ASN_ENCODING, &copy, flags, wide.data(), units);
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) {
        return std::string();
    }
    std::string text(std::size_t(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), -1, &text[0], bytes, nullptr, nullptr);
    text.resize(std::size_t(bytes - 1));
    return text;
}

std::string TimeText(const FILETIME& time) {
    SYSTEMTIME parts;
    if (!FileTimeToSystemTime(&time, &parts)) {
        return std::string();
    }
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", unsigned(parts.wYear),
                  unsigned(parts.wMonth), unsigned(parts.wDay), unsigned(parts.wHour),
                  unsigned(parts.wMinute), unsigned(parts.wSecond));
    return text;
}

}  // namespace

std::string PinOf(const CERT_CONTEXT* certificate) {
    CERT_PUBLIC_KEY_INFO* key = &certificate->pCertInfo->SubjectPublicKeyInfo;
    DWORD size = 0;
    if (!TlsCalls().CryptEncodeObject(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, key, nullptr,
                                      &size)) {
        return std::string();
    }
    std::vector<BYTE> der(size);
    Sha256Digest digest;
    if (!TlsCalls().CryptEncodeObject(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, key, der.data(),
                                      &size)) {
        return std::string();
    }
    der.resize(size);
    return Sha256(der, digest) ? PinText(digest) : std::string();
}

TlsCertificateFacts DescribeCertificate(const CERT_CONTEXT* certificate) {
    const CERT_INFO* info = certificate->pCertInfo;
    return TlsCertificateFacts{NameText(info->Subject), NameText(info->Issuer),
                               TimeText(info->NotBefore), TimeText(info->NotAfter),
                               PinOf(certificate)};
}

}  // namespace emrclient::platform
