// The DLL's entry point: dependencies start when the DLL is loaded into a process and stop when
// it is unloaded, so a host needs no set-up call.
#include <windows.h>

#include "platform/library_start.h"

// Success for every notification: the library keeps nothing per thread.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        emrclient::platform::StartLibrary();
    } else if (reason == DLL_PROCESS_DETACH) {
        emrclient::platform::StopLibrary();
    }
    return TRUE;
}
