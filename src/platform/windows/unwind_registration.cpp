// SPDX-License-Identifier: Apache-2.0
// The DLL's exception frames go to its own unwinder, whatever the host process holds.
//
// The C runtime's start-up code of a mingw DLL (crtbegin) registers the DLL's unwind tables
// with libgcc_s_dw2-1.dll when that DLL is already in the process, and with the statically
// linked unwinder only otherwise. The DLL throws through its static unwinder, which then finds
// none of its own frames: in a host that holds a libgcc DLL (a program or plug-in built with
// mingw and its shared runtime) the first exception, which every failed fetch raises, ended in
// std::terminate. It would also load that DLL from the constructor, under the loader lock. The
// start-up code asks GetModuleHandleA for the libgcc DLL by name; the link wraps that import,
// and for that one name the answer is "not loaded". Every other name goes through as it is.
#include <windows.h>

#include <cstring>

extern "C" {
extern HMODULE(WINAPI* const emrclientRealGetModuleHandleA)(const char*) __asm__(
    "___real__imp__GetModuleHandleA@4");

static HMODULE WINAPI GetModuleHandleExceptLibgcc(const char* name) {
    if (name != nullptr && _stricmp(name, "libgcc_s_dw2-1.dll") == 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return emrclientRealGetModuleHandleA(name);
}

extern HMODULE(WINAPI* const emrclientWrappedGetModuleHandleA)(const char*) __asm__(
    "___wrap__imp__GetModuleHandleA@4");
HMODULE(WINAPI* const emrclientWrappedGetModuleHandleA)(const char*) = &GetModuleHandleExceptLibgcc;
}
