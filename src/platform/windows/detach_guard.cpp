// SPDX-License-Identifier: Apache-2.0
#include "platform/windows/detach_guard.h"

#include <winsock2.h>

#include <atomic>

namespace emrclient::platform {

namespace {

// Constant-initialised, and set only by the thread that holds the loader lock for the detach.
std::atomic<bool> detaching{false};

}  // namespace

DetachScope::DetachScope() noexcept {
    detaching.store(true, std::memory_order_release);
}

DetachScope::~DetachScope() {
    detaching.store(false, std::memory_order_release);
}

}  // namespace emrclient::platform

// The import as ws2_32 gives it, and the wrapper the link puts in its place
// (-Wl,--wrap=_imp__WSACleanup@0), named as the object files name them: an i686 symbol
// carries a leading "_" that the link's options leave out.
extern "C" {
extern int(WINAPI* const emrclientRealWsaCleanup)() __asm__("___real__imp__WSACleanup@0");

static int WINAPI GuardedWsaCleanup() {
    if (emrclient::platform::detaching.load(std::memory_order_acquire)) {
        return 0;
    }
    return emrclientRealWsaCleanup();
}

extern int(WINAPI* const emrclientWrappedWsaCleanup)() __asm__("___wrap__imp__WSACleanup@0");
int(WINAPI* const emrclientWrappedWsaCleanup)() = &GuardedWsaCleanup;
}
