// SPDX-License-Identifier: Apache-2.0
#include "platform/windows/tls_credential.h"

#include <schannel.h>

#include <cwchar>
#include <mutex>
#include "platform/windows/tls_system_calls.h"

namespace emrclient::platform {

namespace {

// Parked handles, in a page every load of the DLL in this process finds by its name. The lock
// is a spin lock because two copies of the DLL (from two paths) may share the page, and each
// holds it only to copy a few words.
constexpr LONG kParkedSlots = 8;

struct ParkingPage {
    volatile LONG lock;
    LONG count;
    CredHandle parked[kParkedSlots];
};

class Parking {
  public:
    // Maps the page, creating it for the process if no load has; outside DllMain.
    bool Open() noexcept;
    // False when the page is not mapped or full: the handle is then left to the process.
    bool Park(const CredHandle& handle) noexcept;
    // One parked handle, taken out of the page for the caller to free.
    bool Take(CredHandle& handle) noexcept;
    // Unmaps the page. The handle of the load that created the page stays open for the rest
    // of the process, so that the page outlives this load; any other load closes its own.
    void Close() noexcept;

  private:
    void Lock() noexcept;
    void Unlock() noexcept { InterlockedExchange(&page_->lock, 0); }

    HANDLE mapping_ = nullptr;
    bool created_ = false;
    ParkingPage* page_ = nullptr;
};

bool Parking::Open() noexcept {
    if (page_ != nullptr) {
        return true;
    }
    wchar_t name[64];
    std::swprintf(name, sizeof name / sizeof name[0], L"Local\\emrclient-tls-credential-%lu",
                  GetCurrentProcessId());
    HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        sizeof(ParkingPage), name);
    if (mapping == nullptr) {
        return false;
    }
    const bool created = GetLastError() != ERROR_ALREADY_EXISTS;
    void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(ParkingPage));
    if (view == nullptr) {
        CloseHandle(mapping);
        return false;
    }
    mapping_ = mapping;
    created_ = created;
    page_ = static_cast<ParkingPage*>(view);
    return true;
}

void Parking::Lock() noexcept {
    while (InterlockedCompareExchange(&page_->lock, 1, 0) != 0) {
        Sleep(0);
    }
}

bool Parking::Park(const CredHandle& handle) noexcept {
    if (page_ == nullptr) {
        return false;
    }
    Lock();
    const bool room = page_->count >= 0 && page_->count < kParkedSlots;
    if (room) {
        page_->parked[page_->count++] = handle;
    }
    Unlock();
    return room;
}

bool Parking::Take(CredHandle& handle) noexcept {
    if (page_ == nullptr) {
        return false;
    }
    Lock();
    const bool found = page_->count > 0 && page_->count <= kParkedSlots;
    if (found) {
        handle = page_->parked[--page_->count];
    }
    Unlock();
    return found;
}

void Parking::Close() noexcept {
    if (page_ == nullptr) {
        return;
    }
    UnmapViewOfFile(page_);
    if (!created_) {
        CloseHandle(mapping_);
    }
    page_ = nullptr;
    mapping_ = nullptr;
}

// TLS 1.2 alone. SCHANNEL_CRED, which every Windows from Vista on takes, reaches TLS 1.3 on none
// (that takes SCH_CREDENTIALS, Windows 10 1809 and later), a protocol bit an older SChannel does
// not know may fail the credential, and Wine 8 accepts the bit but never negotiates TLS 1.3.
// Windows 7 and later have TLS 1.2; Vista has not, and its handshakes fail.
// The checks of the server are the library's own (platform/windows/tls_verify.h), and no
// client certificate is sent.
long AcquireCredential(CredHandle* handle) noexcept {
    SCHANNEL_CRED settings{};
    settings.dwVersion = SCHANNEL_CRED_VERSION;
    settings.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
    settings.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
    TimeStamp expiry;
    return TlsCalls().AcquireCredentialsHandleW(nullptr, const_cast<SEC_WCHAR*>(UNISP_NAME_W),
                                                SECPKG_CRED_OUTBOUND, nullptr, &settings, nullptr,
                                                nullptr, handle, &expiry);
}

// Constant-initialised. A credential still current when the static destructors run (the
// process is ending, or the stop did not run) is left to the process: freeing it there would
// call secur32 under the loader lock.
class Current {
  public:
    ~Current() {
        if (credential_) {
            credential_->Release();
        }
    }
    std::shared_ptr<TlsCredential>& get() { return credential_; }

  private:
    std::shared_ptr<TlsCredential> credential_;
};

std::mutex mutex;
Current current;
Parking parking;

}  // namespace

long TlsCredential::Acquire() noexcept {
    const long status = AcquireCredential(&handle_);
    owned_ = status == SEC_E_OK;
    return status;
}

TlsCredential::~TlsCredential() {
    if (owned_) {
        TlsCalls().FreeCredentialsHandle(&handle_);
    }
}

std::shared_ptr<TlsCredential> ShareTlsCredential(long& status) {
    std::lock_guard<std::mutex> lock(mutex);
    parking.Open();
    CredHandle parked;
    while (parking.Take(parked)) {
        TlsCalls().FreeCredentialsHandle(&parked);
    }
    status = SEC_E_OK;
    if (!current.get()) {
        // Made before the handle it will own, so that no failed allocation can lose one.
        auto made = std::make_shared<TlsCredential>();
        status = made->Acquire();
        if (status != SEC_E_OK) {
            return nullptr;
        }
        current.get() = std::move(made);
    }
    return current.get();
}

// A connection that ends while this runs may leave the reset below the last owner; the
// credential is then freed here, which is outside DllMain since no connection runs during the
// stop.
void RetireTlsCredential() noexcept {
    std::lock_guard<std::mutex> lock(mutex);
    std::shared_ptr<TlsCredential>& credential = current.get();
    if (credential && credential.use_count() == 1) {
        // Parked, or, should the page be missing or full, left to the process.
        parking.Park(*credential->get());
        credential->Release();
    }
    credential.reset();
    parking.Close();
}

}  // namespace emrclient::platform
