// SPDX-License-Identifier: Apache-2.0
#include "platform/windows/tls_slot_ledger.h"

#include <windows.h>

#include <atomic>
#include <cstddef>

#include "platform/windows/spin_lock.h"

namespace emrclient::platform {

namespace {

// More than the DLL's code ever holds at once (winpthread's one, ACE's few, the C runtime's).
// A slot past it is not noted, and so not given back: the ledger never refuses a slot.
constexpr std::size_t kMaxNoted = 64;

// Constant-initialised: the first TlsAlloc may come from another file's static initialiser,
// before any constructor of this one ran.
std::atomic_flag busy = ATOMIC_FLAG_INIT;
DWORD noted[kMaxNoted];
std::size_t notedCount = 0;

void Note(DWORD slot) {
    const SpinLockHold lock(busy);
    if (notedCount < kMaxNoted) {
        noted[notedCount++] = slot;
    }
}

void StrikeOff(DWORD slot) {
    const SpinLockHold lock(busy);
    for (std::size_t i = 0; i < notedCount; ++i) {
        if (noted[i] == slot) {
            noted[i] = noted[--notedCount];
            return;
        }
    }
}

}  // namespace

}  // namespace emrclient::platform

// The imports as kernel32 gives them, and the wrappers the link puts in their place
// (-Wl,--wrap=_imp__TlsAlloc@0 and the same for TlsFree), named as the object files name them:
// an i686 symbol carries a leading "_" that the link's options leave out.
extern "C" {
extern DWORD(WINAPI* const emrclientRealTlsAlloc)() __asm__("___real__imp__TlsAlloc@0");
extern BOOL(WINAPI* const emrclientRealTlsFree)(DWORD) __asm__("___real__imp__TlsFree@4");

static DWORD WINAPI NotedTlsAlloc() {
    const DWORD slot = emrclientRealTlsAlloc();
    if (slot != TLS_OUT_OF_INDEXES) {
        emrclient::platform::Note(slot);
    }
    return slot;
}

static BOOL WINAPI NotedTlsFree(DWORD slot) {
    emrclient::platform::StrikeOff(slot);
    return emrclientRealTlsFree(slot);
}

extern DWORD(WINAPI* const emrclientWrappedTlsAlloc)() __asm__("___wrap__imp__TlsAlloc@0");
DWORD(WINAPI* const emrclientWrappedTlsAlloc)() = &NotedTlsAlloc;
extern BOOL(WINAPI* const emrclientWrappedTlsFree)(DWORD) __asm__("___wrap__imp__TlsFree@4");
BOOL(WINAPI* const emrclientWrappedTlsFree)(DWORD) = &NotedTlsFree;
}

namespace emrclient::platform {

void GiveBackNotedSlots() noexcept {
    const SpinLockHold lock(busy);
    for (std::size_t i = 0; i < notedCount; ++i) {
        emrclientRealTlsFree(noted[i]);
    }
    notedCount = 0;
}

}  // namespace emrclient::platform
