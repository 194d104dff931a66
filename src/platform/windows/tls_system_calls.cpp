// SPDX-License-Identifier: Apache-2.0
#include "platform/windows/tls_system_calls.h"

#include <mutex>

namespace emrclient::platform {

namespace {

// Resolves the SChannel and certificate functions at run time into one shared table. The first
// LoadTlsSystemCalls runs LoadAll, which pins both DLLs and then fills the table entry by entry;
// loaded records whether all of it succeeded. TlsCalls returns the same table without checking
// that flag, so a LoadTlsSystemCalls that returned non-null must come first.
TlsSystemCalls calls{};
// Needs no atomic: it is written only inside call_once, which orders that write before each
// caller's read.
bool loaded = false;

// A library loaded and pinned: no FreeLibrary, not even the DLL's own unload, drops it.
HMODULE LoadPinned(const wchar_t* name) {
    // Searching System32 alone keeps a DLL of the same name in the application's or current
    // directory from being picked up.
    HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) {
        // Windows without the search flags (before KB2533623) refuses them.
        module = LoadLibraryW(name);
    }
    HMODULE pinned = nullptr;
    if (module == nullptr || !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, name, &pinned)) {
        return nullptr;
    }
    return module;
}

// Function is deduced from the table field, so the cast takes on that field's exact signature and
// calling convention.
template <typename Function>
bool Find(HMODULE module, const char* name, Function& function) {
    function =
        reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
    return function != nullptr;
}

bool LoadAll() {
    const HMODULE secur32 = LoadPinned(L"secur32.dll");
    const HMODULE crypt32 = LoadPinned(L"crypt32.dll");
    TlsSystemCalls& c = calls;
    // The chain stops at the first failure: without EncryptMessage, the five entries before it are
    // set, and it and the later ones stay null.
    return secur32 != nullptr && crypt32 != nullptr &&
           Find(secur32, "AcquireCredentialsHandleW", c.AcquireCredentialsHandleW) &&
           Find(secur32, "FreeCredentialsHandle", c.FreeCredentialsHandle) &&
           Find(secur32, "InitializeSecurityContextW", c.InitializeSecurityContextW) &&
           Find(secur32, "DeleteSecurityContext", c.DeleteSecurityContext) &&
           Find(secur32, "QueryContextAttributesW", c.QueryContextAttributesW) &&
           Find(secur32, "EncryptMessage", c.EncryptMessage) &&
           Find(secur32, "DecryptMessage", c.DecryptMessage) &&
           Find(secur32, "ApplyControlToken", c.ApplyControlToken) &&
           Find(secur32, "FreeContextBuffer", c.FreeContextBuffer) &&
           Find(crypt32, "CertGetCertificateChain", c.CertGetCertificateChain) &&
           Find(crypt32, "CertFreeCertificateChain", c.CertFreeCertificateChain) &&
           Find(crypt32, "CertVerifyCertificateChainPolicy", c.CertVerifyCertificateChainPolicy) &&
           Find(crypt32, "CertOpenStore", c.CertOpenStore) &&
           Find(crypt32, "CertCloseStore", c.CertCloseStore) &&
           Find(crypt32, "CertAddStoreToCollection", c.CertAddStoreToCollection) &&
           Find(crypt32, "CertAddEncodedCertificateToStore", c.CertAddEncodedCertificateToStore) &&
           Find(crypt32, "CertEnumCertificatesInStore", c.CertEnumCertificatesInStore) &&
           Find(crypt32, "CertFreeCertificateContext", c.CertFreeCertificateContext) &&
           Find(crypt32, "CertFindExtension", c.CertFindExtension) &&
           Find(crypt32, "CryptDecodeObjectEx", c.CryptDecodeObjectEx) &&
           Find(crypt32, "CryptEncodeObject", c.CryptEncodeObject) &&
           Find(crypt32, "CertNameToStrW", c.CertNameToStrW) &&
           Find(crypt32, "CryptStringToBinaryA", c.CryptStringToBinaryA);
}

std::once_flag loadOnce;

}  // namespace

// Once for each load of the DLL; the libraries stay pinned, so a later load finds them loaded
// and only looks the functions up again.
const TlsSystemCalls* LoadTlsSystemCalls() noexcept {
    // A failure is final too: LoadAll returns false rather than throwing, so call_once counts as
    // done and later calls get null without a retry.
    std::call_once(loadOnce, [] { loaded = LoadAll(); });
    return loaded ? &calls : nullptr;
}

const TlsSystemCalls& TlsCalls() noexcept {
    return calls;
}

}  // namespace emrclient::platform
