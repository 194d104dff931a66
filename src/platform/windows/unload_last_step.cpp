// SPDX-License-Identifier: Apache-2.0
#include "platform/windows/unload_last_step.h"

#include <windows.h>

#include <cstdlib>

#include "platform/windows/thread_runtime_ledger.h"
#include "platform/windows/tls_slot_ledger.h"

// winpthread's hook for the loader's thread notifications, and the C++ runtime's release of
// what it holds for the process; both are linked in from the static runtimes.
extern "C" PIMAGE_TLS_CALLBACK __xl_f;
namespace __gnu_cxx {
void __freeres() noexcept;
}

namespace emrclient::platform {

namespace {

bool freeLibraryDetach = false;

// winpthread's own end of a thread, run for the thread that unloads the DLL.
void EndUnloadingThreadsPthreadState() {
    if (__xl_f != nullptr) {
        __xl_f(nullptr, DLL_THREAD_DETACH, nullptr);
    }
}

void LastUnloadStep() {
    if (!freeLibraryDetach) {
        return;
    }
    EndUnloadingThreadsPthreadState();
    __gnu_cxx::__freeres();
    GiveBackThreadRuntime();
    GiveBackNotedSlots();
}

}  // namespace

void RegisterLastUnloadStep() noexcept {
    std::atexit(&LastUnloadStep);
}

void NoteDetach(bool byFreeLibrary) noexcept {
    freeLibraryDetach = byFreeLibrary;
}

}  // namespace emrclient::platform

// The C runtime's initialisers (section .CRT$XCU) run at the load before any constructor, the
// runtimes' included. The C runtime's part of the unload runs the exit steps in the reverse
// order of their registration, so this one runs after every other: after the static
// destructors, and after the unwinder gives back its frame tables under a lock of winpthread.
extern "C"
    __attribute__((section(".CRT$XCU"), used)) void (*const emrclientRegisterLastUnloadStep)() =
        &emrclient::platform::RegisterLastUnloadStep;
