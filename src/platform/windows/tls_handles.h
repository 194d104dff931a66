// SPDX-License-Identifier: Apache-2.0
// Owners for the handles SChannel and CryptoAPI give out, so that a failed step or an exception
// cannot skip a release. Each frees its handle with the one call that frees that kind.
#pragma once

// Winsock before windows.h, which would otherwise bring the old winsock.h.
#include <winsock2.h>

#include <windows.h>
#define SECURITY_WIN32
#include <schannel.h>
#include <security.h>
#include <wincrypt.h>

#include <memory>
#include "platform/windows/tls_system_calls.h"

namespace emrclient::platform {

// A security context (one connection's TLS state).
class ContextOwner {
  public:
    ContextOwner() = default;
    ~ContextOwner() { Reset(); }
    ContextOwner(const ContextOwner&) = delete;
    ContextOwner& operator=(const ContextOwner&) = delete;

    // For InitializeSecurityContext's first call, which fills it; Set() says it now holds one.
    CtxtHandle* Out() { return &handle_; }
    void Set() { held_ = true; }
    CtxtHandle* get() { return held_ ? &handle_ : nullptr; }
    void Reset() {
        if (held_) {
            TlsCalls().DeleteSecurityContext(&handle_);
            held_ = false;
        }
    }

  private:
    CtxtHandle handle_{};
    bool held_ = false;
};

// A buffer the security package allocated (ISC_REQ_ALLOCATE_MEMORY, attribute strings).
struct ContextBufferFree {
    void operator()(void* buffer) const { TlsCalls().FreeContextBuffer(buffer); }
};
using ContextBufferPointer = std::unique_ptr<void, ContextBufferFree>;

struct StoreClose {
    void operator()(void* store) const { TlsCalls().CertCloseStore(store, 0); }
};
using StorePointer = std::unique_ptr<void, StoreClose>;

struct CertificateFree {
    void operator()(const CERT_CONTEXT* certificate) const {
        TlsCalls().CertFreeCertificateContext(certificate);
    }
};
using CertificatePointer = std::unique_ptr<const CERT_CONTEXT, CertificateFree>;

struct ChainFree {
    void operator()(const CERT_CHAIN_CONTEXT* chain) const {
        TlsCalls().CertFreeCertificateChain(chain);
    }
};
using ChainPointer = std::unique_ptr<const CERT_CHAIN_CONTEXT, ChainFree>;

// A CryptoAPI provider or hash; 0 is none.
template <typename Handle, BOOL(WINAPI* Release)(Handle)>
class CryptOwner {
  public:
    CryptOwner() = default;
    ~CryptOwner() {
        if (handle_ != 0) {
            Release(handle_);
        }
    }
    CryptOwner(const CryptOwner&) = delete;
    CryptOwner& operator=(const CryptOwner&) = delete;

    Handle* Out() { return &handle_; }
    Handle get() const { return handle_; }

  private:
    Handle handle_ = 0;
};

inline BOOL WINAPI ReleaseProvider(HCRYPTPROV provider) {
    return ::CryptReleaseContext(provider, 0);
}
using ProviderOwner = CryptOwner<HCRYPTPROV, &ReleaseProvider>;
using HashOwner = CryptOwner<HCRYPTHASH, &::CryptDestroyHash>;

// A file opened with CreateFileW.
class FileOwner {
  public:
    explicit FileOwner(HANDLE file) : file_(file) {}
    ~FileOwner() {
        if (file_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file_);
        }
    }
    FileOwner(const FileOwner&) = delete;
    FileOwner& operator=(const FileOwner&) = delete;

    HANDLE get() const { return file_; }

  private:
    HANDLE file_;
};

}  // namespace emrclient::platform
