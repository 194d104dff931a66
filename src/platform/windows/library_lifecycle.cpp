// SPDX-License-Identifier: Apache-2.0
// The DLL's entry point. It starts nothing: the start runs on the first call of an export
// (platform/first_call_start.h), because Windows forbids WSAStartup and WSACleanup in DllMain
// and heavy work under the loader lock can deadlock the host.
#include <windows.h>

#include "platform/first_call_start.h"
#include "platform/windows/detach_guard.h"
#include "platform/windows/unload_last_step.h"

// Success for every notification: the library keeps nothing per thread. A detach with a null
// reserved pointer is FreeLibrary, which stops what the first call started; any other detach
// is the process ending, when the other threads are gone and the system takes back
// everything, so nothing is torn down.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_DETACH) {
        emrclient::platform::NoteDetach(reserved == nullptr);
        if (reserved == nullptr) {
            const emrclient::platform::DetachScope detach;
            emrclient::platform::StopLibraryIfStarted();
        }
    }
    return TRUE;
}
