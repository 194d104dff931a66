/* SPDX-License-Identifier: Apache-2.0 */
/* A host whose process already holds mingw's shared runtime (libwinpthread-1.dll and
 * libgcc_s_dw2-1.dll, as a program or plug-in built with them brings), then loads emrclient.dll
 * and makes calls that fail inside the library: a fetch from a port nobody listens on and an
 * xid search in a text that is no document. Both must return their failure; the DLL once ended
 * such a host at its first failed fetch.
 *   foreign_runtime_host.exe <libwinpthread-1.dll> <libgcc_s_dw2-1.dll> <emrclient.dll> <port>
 * Exit status 0 when both calls fail as they should, 1 when one does not, 2 when a DLL cannot
 * be loaded. */
#include <windows.h>

#include <stdio.h>
#include <string.h>

typedef int(__stdcall* Fetch4)(const char*, const char*, const char*, const char*, char*);
typedef int(__stdcall* Xid)(const char*, const char*, char*);

int main(int argc, char** argv) {
    static char buffer[64 * 1024];
    char server[64];
    HMODULE dll;
    Fetch4 initParser3;
    Xid getXidData2;
    int fetched;
    int explained;
    int found;
    if (argc != 5) {
        fprintf(stderr, "usage: foreign_runtime_host <winpthread> <libgcc> <emrclient> <port>\n");
        return 2;
    }
    if (LoadLibraryA(argv[1]) == NULL || LoadLibraryA(argv[2]) == NULL) {
        fprintf(stderr, "the shared mingw runtime could not be loaded (%lu)\n", GetLastError());
        return 2;
    }
    dll = LoadLibraryA(argv[3]);
    if (dll == NULL) {
        fprintf(stderr, "emrclient.dll could not be loaded (%lu)\n", GetLastError());
        return 2;
    }
    initParser3 = (Fetch4)GetProcAddress(dll, "_InitParser3@20");
    getXidData2 = (Xid)GetProcAddress(dll, "GetXidData2");
    if (initParser3 == NULL || getXidData2 == NULL) {
        return 2;
    }
    snprintf(server, sizeof server, "127.0.0.1:%s", argv[4]);
    buffer[0] = '\0';
    fetched = initParser3(server, "", "R1", "3", buffer);
    explained = buffer[0] != '\0';
    printf("InitParser3 %d, %u bytes of failure text\n", fetched, (unsigned)strlen(buffer));
    found = getXidData2("<a xid=", "k", buffer);
    printf("GetXidData2 %d\n", found);
    fflush(stdout);
    return fetched == 0 && explained && found == 0 ? 0 : 1;
}
