// SPDX-License-Identifier: Apache-2.0
// The SChannel client credential every TLS connection of the process shares.
//
// SChannel keeps its sessions for resumption with the credential handle they were made with: a
// connection resumes only with the handle of an earlier one. So one credential serves every
// connection, acquired at the first and kept across calls.
//
// Its lifetime is bound by the unload. The library's stop runs inside DllMain, under the loader
// lock, where no call may go into secur32, so the stop cannot free the credential. It parks it
// instead: its handle goes into a page of memory named for the process, which outlives the
// DLL. The next use of a credential, by this load or by the next one, frees what is parked before
// it acquires a fresh one, outside DllMain. So a host that loads and unloads the library keeps at
// most one retired credential and one handle to that page whatever the number of cycles, and
// nothing of the DLL's own runs after the unload. secur32 is pinned at the first use so that a
// parked handle stays valid between two loads.
#pragma once

// Winsock before windows.h, which would otherwise bring the old winsock.h.
#include <winsock2.h>

#include <windows.h>
#define SECURITY_WIN32
#include <security.h>

#include <memory>

namespace emrclient::platform {

class TlsCredential {
  public:
    TlsCredential() = default;
    // Frees the handle unless it was parked or left to the process.
    ~TlsCredential();
    TlsCredential(const TlsCredential&) = delete;
    TlsCredential& operator=(const TlsCredential&) = delete;

    // SChannel's status; the handle is this object's when it is SEC_E_OK.
    long Acquire() noexcept;
    CredHandle* get() const { return &handle_; }
    // The handle is someone else's to free from now on (parked), or nobody's (the process's).
    void Release() { owned_ = false; }

  private:
    mutable CredHandle handle_{};
    bool owned_ = false;
};

// The credential connections use now, acquired when there is none; null when SChannel refused,
// with its status in status.
std::shared_ptr<TlsCredential> ShareTlsCredential(long& status);

// Ends the current credential's use for new connections, with every session it keeps: the
// connections that still hold it free it when the last one ends, else it is parked. Safe inside
// DllMain: it calls nothing but kernel32.
void RetireTlsCredential() noexcept;

}  // namespace emrclient::platform
