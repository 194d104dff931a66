// SPDX-License-Identifier: Apache-2.0
// SChannel's and the certificate store's calls, from secur32.dll and crypt32.dll loaded at the
// first TLS connection instead of imported: a host that never asks for TLS loads neither, and
// a load of the DLL starts nothing of theirs (Wine's secur32 starts Winsock when it is loaded).
// Both stay loaded (pinned) once loaded: the parked credential (tls_credential.h) lives in
// secur32, and a load/unload cycle then costs them nothing.
#pragma once

#include <windows.h>

#include <wincrypt.h>

#define SECURITY_WIN32
#include <security.h>

namespace emrclient::platform {

struct TlsSystemCalls {
    // secur32.dll
    decltype(&::AcquireCredentialsHandleW) AcquireCredentialsHandleW;
    decltype(&::FreeCredentialsHandle) FreeCredentialsHandle;
    decltype(&::InitializeSecurityContextW) InitializeSecurityContextW;
    decltype(&::DeleteSecurityContext) DeleteSecurityContext;
    decltype(&::QueryContextAttributesW) QueryContextAttributesW;
    decltype(&::EncryptMessage) EncryptMessage;
    decltype(&::DecryptMessage) DecryptMessage;
    decltype(&::ApplyControlToken) ApplyControlToken;
    decltype(&::FreeContextBuffer) FreeContextBuffer;
    // crypt32.dll
    decltype(&::CertGetCertificateChain) CertGetCertificateChain;
    decltype(&::CertFreeCertificateChain) CertFreeCertificateChain;
    decltype(&::CertVerifyCertificateChainPolicy) CertVerifyCertificateChainPolicy;
    decltype(&::CertOpenStore) CertOpenStore;
    decltype(&::CertCloseStore) CertCloseStore;
    decltype(&::CertAddStoreToCollection) CertAddStoreToCollection;
    decltype(&::CertAddEncodedCertificateToStore) CertAddEncodedCertificateToStore;
    decltype(&::CertEnumCertificatesInStore) CertEnumCertificatesInStore;
    decltype(&::CertFreeCertificateContext) CertFreeCertificateContext;
    decltype(&::CertFindExtension) CertFindExtension;
    decltype(&::CryptDecodeObjectEx) CryptDecodeObjectEx;
    decltype(&::CryptEncodeObject) CryptEncodeObject;
    decltype(&::CertNameToStrW) CertNameToStrW;
    decltype(&::CryptStringToBinaryA) CryptStringToBinaryA;
};

// The calls, loaded at the first use from any thread; null when a DLL or a function is
// missing. Never from DllMain: loading a library there can deadlock on the loader lock.
const TlsSystemCalls* LoadTlsSystemCalls() noexcept;

// The calls once loaded, for code that runs only after a handshake began (every handle it
// frees was made through them).
const TlsSystemCalls& TlsCalls() noexcept;

}  // namespace emrclient::platform
