// SPDX-License-Identifier: Apache-2.0
#include <windows.h>

#include <cstdint>
#include <string>

#include "exit_status.h"
#include "guard_pages.h"
#include "windows_text.h"

namespace emrclient::cli {

namespace {

CliError NoMemory(std::size_t capacity, DWORD error) {
    return CliError(kExitInputOutput, "cannot reserve a buffer of " + std::to_string(capacity) +
                                          " bytes: " + windows::SystemErrorText(error));
}

}  // namespace

// The whole range is reserved and the usable part committed: Windows hands out committed pages
// zeroed and backs them only once they are touched, as MAP_NORESERVE does. The last page is
// only reserved, so any access to it faults.
GuardPages MapGuardPages(std::size_t capacity, std::size_t guardBytes) {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const std::size_t page = system.dwPageSize;
    if (capacity > SIZE_MAX - guardBytes - 2 * page) {
        throw NoMemory(capacity, ERROR_NOT_ENOUGH_MEMORY);
    }
    GuardPages pages;
    pages.accessibleBytes = (capacity + guardBytes + page - 1) / page * page;
    pages.mappedBytes = pages.accessibleBytes + page;
    void* reserved = VirtualAlloc(nullptr, pages.mappedBytes, MEM_RESERVE, PAGE_NOACCESS);
    if (reserved == nullptr) {
        throw NoMemory(capacity, GetLastError());
    }
    if (VirtualAlloc(reserved, pages.accessibleBytes, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
        const DWORD error = GetLastError();
        VirtualFree(reserved, 0, MEM_RELEASE);
        throw NoMemory(capacity, error);
    }
    pages.base = static_cast<char*>(reserved);
    return pages;
}

void UnmapGuardPages(const GuardPages& pages) {
    VirtualFree(pages.base, 0, MEM_RELEASE);
}

}  // namespace emrclient::cli
