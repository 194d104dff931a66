/* SPDX-License-Identifier: Apache-2.0 */
/* Loads and unloads emrclient.dll over and over, as a host that loads it per task does, and
 * prints what the process holds after the warm-up and at the end. Every fourth cycle (or every
 * Nth) calls all five exports (the fetches against a port nobody listens on, so they fail at
 * once); the others load and unload only.
 *   load_cycles.exe <dll> <cycles> <warm-up cycles> <closed port> [<calls every N> [worker]]
 * With "worker" each cycle's calls run on a new thread that ends only after the FreeLibrary.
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

/* A worker thread of the host that calls the exports and outlives the DLL: it ends only after
 * the FreeLibrary, as a host's pool thread does. */
struct Worker {
    HMODULE dll;
    const char* server;
    HANDLE called;
    HANDLE mayEnd;
    int ok;
};

static DWORD WINAPI WorkerCalls(void* argument) {
    struct Worker* worker = (struct Worker*)argument;
    worker->ok = CallAll(worker->dll, worker->server);
    SetEvent(worker->called);
    WaitForSingleObject(worker->mayEnd, INFINITE);
    return 0;
}

/* One cycle's calls, on the main thread or on a worker that ends after the unload. */
static int CallCycle(HMODULE dll, const char* server, int onWorker, HANDLE* worker,
                     HANDLE* mayEnd) {
    static struct Worker state;
    if (!onWorker) {
        return CallAll(dll, server);
    }
    state.dll = dll;
    state.server = server;
    state.called = CreateEventA(NULL, TRUE, FALSE, NULL);
    state.mayEnd = *mayEnd = CreateEventA(NULL, TRUE, FALSE, NULL);
    *worker = CreateThread(NULL, 0, &WorkerCalls, &state, 0, NULL);
    WaitForSingleObject(state.called, INFINITE);
    CloseHandle(state.called);
    return state.ok;
}

static void EndWorker(HANDLE* worker, HANDLE* mayEnd) {
    if (*worker != NULL) {
        SetEvent(*mayEnd);
        WaitForSingleObject(*worker, INFINITE);
        CloseHandle(*worker);
        CloseHandle(*mayEnd);
        *worker = *mayEnd = NULL;
    }
}

int main(int argc, char** argv) {
    if (argc < 5 || argc > 7) {
        fprintf(stderr,
                "usage: load_cycles <dll> <cycles> <warm-up cycles> <closed port> "
                "[<calls every> [worker]]\n");
        return 2;
    }
    const int cycles = atoi(argv[2]);
    const int warmUp = atoi(argv[3]);
    const int callsEvery = argc >= 6 ? atoi(argv[5]) : 4;
    const int onWorker = argc == 7 && strcmp(argv[6], "worker") == 0;
    HANDLE worker = NULL;
    HANDLE mayEnd = NULL;
    char server[64];
    snprintf(server, sizeof server, "127.0.0.1:%s", argv[4]);
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        HMODULE dll = LoadLibraryA(argv[1]);
        if (dll == NULL) {
            fprintf(stderr, "cycle %d: LoadLibrary failed (%lu)\n", cycle,
                    (unsigned long)GetLastError());
            return 1;
        }
        if (callsEvery > 0 && cycle % callsEvery == 0 &&
            !CallCycle(dll, server, onWorker, &worker, &mayEnd)) {
            fprintf(stderr, "cycle %d: an export is missing or gave a wrong value\n", cycle);
            return 1;
        }
        FreeLibrary(dll);
        EndWorker(&worker, &mayEnd);
        if (cycle == warmUp) {
            Report("warm");
        }
    }
    Report("end");
    return 0;
}
