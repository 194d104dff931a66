/* SPDX-License-Identifier: Apache-2.0 */
/* The thread-local-storage slots still free in the process, for the Windows test hosts: every
 * one taken until none is left, then all given back. A process has 1,088. */
#ifndef EMRCLIENT_TESTS_WINDOWS_FREE_TLS_SLOTS_H
#define EMRCLIENT_TESTS_WINDOWS_FREE_TLS_SLOTS_H

#include <windows.h>

static int FreeTlsSlotCount(void) {
    static DWORD taken[2048];
    int count = 0;
    int i;
    while (count < 2048) {
        DWORD slot = TlsAlloc();
        if (slot == TLS_OUT_OF_INDEXES) {
            break;
        }
        taken[count++] = slot;
    }
    for (i = 0; i < count; ++i) {
        TlsFree(taken[i]);
    }
    return count;
}

#endif
