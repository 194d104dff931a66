// SPDX-License-Identifier: Apache-2.0
#include "platform/first_call_start.h"

#include <windows.h>

#include <atomic>
#include <mutex>

#include "platform/library_start.h"

namespace emrclient::platform {

namespace {

// Fresh with every load: FreeLibrary unmaps the DLL with its data, and the next LoadLibrary
// maps it anew.
std::once_flag startOnce;
std::atomic<bool> started{false};

// A host that uses no sockets of its own unloads ws2_32 with the DLL. Wine's ws2_32 keeps state
// in each thread that made sockets, and a ws2_32 loaded again does not take that state back: on
// the next load the sockets such a thread makes cannot be switched to non-blocking mode, and
// every fetch fails. Pinned, ws2_32 stays loaded until the process ends, as it does in every
// host that uses sockets itself. Only once started: a load with no call leaves no trace.
void KeepSocketLibraryResident() noexcept {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, L"ws2_32.dll", &module);
}

}  // namespace

void EnsureLibraryStarted() noexcept {
    // std::call_once runs on winpthread's pthread_once, which needs nothing that DllMain set
    // up, and it runs here in an export, outside the loader lock.
    std::call_once(startOnce, [] {
        KeepSocketLibraryResident();
        StartLibrary();
        started.store(true, std::memory_order_release);
    });
}

void StopLibraryIfStarted() noexcept {
    if (started.exchange(false, std::memory_order_acq_rel)) {
        StopLibrary();
    }
}

}  // namespace emrclient::platform
