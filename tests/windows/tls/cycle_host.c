/* SPDX-License-Identifier: Apache-2.0 */
/* Loads and unloads tls_cycle.dll, one handshake per load, and prints per cycle the
 * credential's handle slot and the value a new kernel handle gets: both stay flat when each
 * load frees what the one before parked and no handle is kept per cycle.
 *   cycle_host <tls_cycle.dll> <port> <CA file> <cycles> */
#include <winsock2.h>

#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

typedef int (*Handshake)(SOCKET, const char*, int, const wchar_t*);
typedef unsigned long (*Credential)(void);

static SOCKET Connect(int port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    struct sockaddr_in address;
    memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons((u_short)port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, (struct sockaddr*)&address, sizeof address) != 0) {
        printf("connect failed\n");
        exit(2);
    }
    return s;
}

static unsigned long NextHandleValue(void) {
    HANDLE event = CreateEventA(NULL, FALSE, FALSE, NULL);
    CloseHandle(event);
    return (unsigned long)(ULONG_PTR)event;
}

int main(int argc, char** argv) {
    WSADATA data;
    wchar_t ca[MAX_PATH];
    int port, cycles, i;
    if (argc < 5) {
        printf("usage: cycle_host <dll> <port> <CA file> <cycles>\n");
        return 2;
    }
    port = atoi(argv[2]);
    cycles = atoi(argv[4]);
    MultiByteToWideChar(CP_ACP, 0, argv[3], -1, ca, MAX_PATH);
    WSAStartup(MAKEWORD(2, 2), &data);
    for (i = 1; i <= cycles; ++i) {
        HMODULE dll = LoadLibraryA(argv[1]);
        Handshake handshake;
        Credential credential;
        SOCKET s;
        int failure;
        unsigned long slot;
        if (dll == NULL) {
            printf("LoadLibrary failed: %lu\n", GetLastError());
            return 1;
        }
        handshake = (Handshake)GetProcAddress(dll, "CycleHandshake");
        credential = (Credential)GetProcAddress(dll, "CycleCredential");
        s = Connect(port);
        failure = handshake(s, "localhost", port, ca);
        closesocket(s);
        slot = credential();
        FreeLibrary(dll);
        printf("cycle=%d failure=%d credential=%lu next_handle=%lu still_loaded=%d\n", i, failure,
               slot, NextHandleValue(), GetModuleHandleA(argv[1]) != NULL);
    }
    WSACleanup();
    return 0;
}
