/* SPDX-License-Identifier: Apache-2.0 */
/* Loads and unloads emrclient.dll over and over, as a host that loads it per task does, and
 * prints what the process holds after the warm-up and at the end: free thread-local-storage
 * slots, handles and the working set. Every fourth cycle calls all five exports (the fetches
 * against a port nobody listens on, so they fail at once); the others load and unload only.
 *   load_cycles.exe <dll> <cycles> <warm-up cycles> <closed port>
 * Output, one line each: "warm slots=N handles=N ws_kib=N" and "end slots=N handles=N ws_kib=N";
 * exit status 1 when a load or an export could not be found. */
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

static void Report(const char* when) {
    DWORD handles = 0;
    PROCESS_MEMORY_COUNTERS memory;
    GetProcessHandleCount(GetCurrentProcess(), &handles);
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    printf("%s slots=%d handles=%lu ws_kib=%lu\n", when, FreeTlsSlotCount(), (unsigned long)handles,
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

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: load_cycles <dll> <cycles> <warm-up cycles> <closed port>\n");
        return 2;
    }
    const int cycles = atoi(argv[2]);
    const int warmUp = atoi(argv[3]);
    char server[64];
    snprintf(server, sizeof server, "127.0.0.1:%s", argv[4]);
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        HMODULE dll = LoadLibraryA(argv[1]);
        if (dll == NULL) {
            fprintf(stderr, "cycle %d: LoadLibrary failed (%lu)\n", cycle,
                    (unsigned long)GetLastError());
            return 1;
        }
        if (cycle % 4 == 0 && !CallAll(dll, server)) {
            fprintf(stderr, "cycle %d: an export is missing or gave a wrong value\n", cycle);
            return 1;
        }
        FreeLibrary(dll);
        if (cycle == warmUp) {
            Report("warm");
        }
    }
    Report("end");
    return 0;
}
