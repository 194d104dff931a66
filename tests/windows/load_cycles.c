/* SPDX-License-Identifier: Apache-2.0 */
/* Loads and unloads emrclient.dll over and over, as a host that loads it per task does, and
 * prints what the process holds after the warm-up and at the end. Every fourth cycle (or every
 * Nth) calls all five exports (the fetches against a port nobody listens on, so they fail at
 * once); the others load and unload only.
 *   load_cycles.exe <dll> <cycles> <warm-up cycles> <closed port> [<calls every N> [worker|pool]]
 * With "worker" each cycle's calls run on a new thread that ends only after the FreeLibrary;
 * with "pool" on one thread that makes the calls of every load and ends after the last.
 * Output, one line each after the warm-up and at the end:
 *   "warm slots=N handles=N next_handle=N heap_kib=N ws_kib=N", the same with "end":
 * the free thread-local-storage slots; the process's handle count (Wine does not count them and
 * says 0); the value a new handle gets, which a handle kept per cycle raises, since the free
 * entries of the handle table are used first; the bytes in use on all the process's heaps; the
 * working set. Exit status 1 when a load or an export could not be found. */
#include <windows.h>
/* psapi.h needs windows.h first. */
#include <psapi.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "free_tls_slots.h"

typedef int(__stdcall* Fetch3)(const char*, const char*, const char*, char*);
typedef int(__stdcall* Fetch4)(const char*, const char*, const char*, const char*, char*);
typedef int(__stdcall* Xid)(const char*, const char*, char*);

static unsigned long NextHandleValue(void) {
    HANDLE probe = CreateEventA(NULL, FALSE, FALSE, NULL);
    CloseHandle(probe);
    return (unsigned long)(ULONG_PTR)probe;
}

static unsigned long HeapBytesInUseKib(void) {
    HANDLE heaps[256];
    unsigned long long inUse = 0;
    DWORD count = GetProcessHeaps(256, heaps);
    DWORD i;
    for (i = 0; i < count && i < 256; ++i) {
        PROCESS_HEAP_ENTRY entry;
        entry.lpData = NULL;
        HeapLock(heaps[i]);
        while (HeapWalk(heaps[i], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
                inUse += entry.cbData;
            }
        }
        HeapUnlock(heaps[i]);
    }
    return (unsigned long)(inUse / 1024);
}

static void Report(const char* when) {
    DWORD handles = 0;
    PROCESS_MEMORY_COUNTERS memory;
    GetProcessHandleCount(GetCurrentProcess(), &handles);
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    printf("%s slots=%d handles=%lu next_handle=%lu heap_kib=%lu ws_kib=%lu\n", when,
           FreeTlsSlotCount(), (unsigned long)handles, NextHandleValue(), HeapBytesInUseKib(),
           (unsigned long)(memory.WorkingSetSize / 1024));
    fflush(stdout);
}

static int CallAll(HMODULE dll, const char* server) {
    static char buffer[64 * 1024];
    Fetch3 initParser = (Fetch3)GetProcAddress(dll, "InitParser");
    Fetch4 initParser2 = (Fetch4)GetProcAddress(dll, "InitParser2");
    Fetch4 initParser3 = (Fetch4)GetProcAddress(dll, "_InitParser3@20");
    Xid getXidData = (Xid)GetProcAddress(dll, "GetXidData");
    Xid getXidData2 = (Xid)GetProcAddress(dll, "GetXidData2");
    if (!initParser || !initParser2 || !initParser3 || !getXidData || !getXidData2) {
        return 0;
    }
    initParser(server, "R1", "2", buffer);
    initParser2(server, "P1", "R1", "6", buffer);
    initParser3(server, "", "R1", "3", buffer);
    if (getXidData("<a xid=\"k\">v</a>", "k", buffer) != 1 || strcmp(buffer, "v") != 0 ||
        getXidData2("<a><b xid=\"k\">w</b></a>", "k", buffer) != 1 || strcmp(buffer, "w") != 0) {
        return 0;
    }
    return 1;
}

/* A thread of the host that makes a cycle's calls when told to, and ends when told to: after the
 * FreeLibrary ("worker": one thread per calling cycle), or at the end of the run ("pool": one
 * thread for every load, as a host's pool thread). */
struct Caller {
    HANDLE thread;
    HANDLE go;
    HANDLE called;
    HMODULE dll;
    const char* server;
    volatile LONG quit;
    int ok;
};

static DWORD WINAPI CallerThread(void* argument) {
    struct Caller* caller = (struct Caller*)argument;
    for (;;) {
        WaitForSingleObject(caller->go, INFINITE);
        if (caller->quit) {
            return 0;
        }
        caller->ok = CallAll(caller->dll, caller->server);
        SetEvent(caller->called);
    }
}

static void StartCaller(struct Caller* caller, const char* server) {
    caller->go = CreateEventA(NULL, FALSE, FALSE, NULL);
    caller->called = CreateEventA(NULL, FALSE, FALSE, NULL);
    caller->server = server;
    caller->quit = 0;
    caller->thread = CreateThread(NULL, 0, &CallerThread, caller, 0, NULL);
}

static int CallOn(struct Caller* caller, HMODULE dll) {
    caller->dll = dll;
    SetEvent(caller->go);
    WaitForSingleObject(caller->called, INFINITE);
    return caller->ok;
}

static void EndCaller(struct Caller* caller) {
    if (caller->thread == NULL) {
        return;
    }
    caller->quit = 1;
    SetEvent(caller->go);
    WaitForSingleObject(caller->thread, INFINITE);
    CloseHandle(caller->thread);
    CloseHandle(caller->go);
    CloseHandle(caller->called);
    caller->thread = NULL;
}

int main(int argc, char** argv) {
    if (argc < 5 || argc > 7) {
        fprintf(stderr,
                "usage: load_cycles <dll> <cycles> <warm-up cycles> <closed port> "
                "[<calls every> [worker|pool]]\n");
        return 2;
    }
    const int cycles = atoi(argv[2]);
    const int warmUp = atoi(argv[3]);
    const int callsEvery = argc >= 6 ? atoi(argv[5]) : 4;
    const char* on = argc == 7 ? argv[6] : "main";
    const int onWorker = strcmp(on, "worker") == 0;
    const int onPool = strcmp(on, "pool") == 0;
    struct Caller caller = {0};
    char server[64];
    snprintf(server, sizeof server, "127.0.0.1:%s", argv[4]);
    if (onPool) {
        StartCaller(&caller, server);
    }
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        HMODULE dll = LoadLibraryA(argv[1]);
        if (dll == NULL) {
            fprintf(stderr, "cycle %d: LoadLibrary failed (%lu)\n", cycle,
                    (unsigned long)GetLastError());
            return 1;
        }
        if (callsEvery > 0 && cycle % callsEvery == 0) {
            if (onWorker) {
                StartCaller(&caller, server);
            }
            if (!(onWorker || onPool ? CallOn(&caller, dll) : CallAll(dll, server))) {
                fprintf(stderr, "cycle %d: an export is missing or gave a wrong value\n", cycle);
                return 1;
            }
        }
        FreeLibrary(dll);
        if (onWorker) {
            EndCaller(&caller);
        }
        if (cycle == warmUp) {
            Report("warm");
        }
    }
    /* The pool's thread is there at both reports. */
    Report("end");
    EndCaller(&caller);
    return 0;
}
