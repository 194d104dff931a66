/* SPDX-License-Identifier: Apache-2.0 */
/* A host program as plain as a host gets: C, the dynamic loader and nothing else, so neither
 * ICU nor Xerces-C is in the process but for what the library brings in.
 *
 *   plain_host LIBRARY CYCLES CALLS
 *
 * loads the library CYCLES times; each time it calls GetXidData2 CALLS times on a document in
 * code page 936, checks every result, and unloads it. On success it prints how many bytes the
 * heap held in use after the last cycle beyond what it held after the first (glibc's
 * mallinfo2; a sanitizer's heap reports 0) and exits 0; otherwise it names what went wrong on
 * standard error and exits 1 (2 for bad usage). */
#include <dlfcn.h>
#include <malloc.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef int32_t (*GetXidData2Function)(const char* xml, const char* xid, char* buffer);

/* 体温 in code page 936. */
static const char kDocument[] = "<t xid=\"5\">\xCC\xE5\xCE\xC2</t>";
static const char kValue[] = "\xCC\xE5\xCE\xC2";

static long long HeapInUse(void) {
    struct mallinfo2 info = mallinfo2();
    return (long long)info.uordblks;
}

/* One load, CALLS calls, one unload; 0 when every call gave the value. */
static int Cycle(const char* path, int cycle, int calls) {
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "plain_host: cycle %d: %s\n", cycle, dlerror());
        return 1;
    }
    /* ISO C has no cast from an object pointer to a function pointer; POSIX guarantees the
     * representations agree. */
    void* symbol = dlsym(library, "GetXidData2");
    GetXidData2Function getXidData2 = NULL;
    memcpy(&getXidData2, &symbol, sizeof getXidData2);
    int failed = getXidData2 == NULL;
    for (int call = 1; call <= calls && !failed; ++call) {
        char buffer[2049];
        memset(buffer, 0x7F, sizeof buffer);
        int32_t code = getXidData2(kDocument, "5", buffer);
        if (code != 1 || strcmp(buffer, kValue) != 0) {
            fprintf(stderr, "plain_host: cycle %d, call %d: GetXidData2 gave %d\n", cycle, call,
                    (int)code);
            failed = 1;
        }
    }
    if (dlclose(library) != 0) {
        fprintf(stderr, "plain_host: cycle %d: %s\n", cycle, dlerror());
        failed = 1;
    }
    return failed;
}

int main(int argc, char** argv) {
    if (argc != 4 || atoi(argv[2]) < 1 || atoi(argv[3]) < 1) {
        fprintf(stderr, "usage: plain_host LIBRARY CYCLES CALLS\n");
        return 2;
    }
    const int cycles = atoi(argv[2]);
    const int calls = atoi(argv[3]);
    long long afterFirst = 0;
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        if (Cycle(argv[1], cycle, calls) != 0) {
            return 1;
        }
        if (cycle == 1) {
            afterFirst = HeapInUse();
        }
    }
    printf("heap growth after the first cycle: %lld bytes\n", HeapInUse() - afterFirst);
    return 0;
}
