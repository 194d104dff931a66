// SPDX-License-Identifier: Apache-2.0
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "exit_status.h"
#include "guard_pages.h"

namespace emrclient::cli {

namespace {

// Maps the usable bytes, the guard region and one more page in a single mmap, then takes all
// access from that last page. The sizes returned in GuardPages are needed again to unmap the
// range.
CliError NoMemory(std::size_t capacity, int error) {
    return CliError(kExitInputOutput, "cannot reserve a buffer of " + std::to_string(capacity) +
                                          " bytes: " + std::strerror(error));
}

}  // namespace

GuardPages MapGuardPages(std::size_t capacity, std::size_t guardBytes) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // Leaves room for the rounding and the extra page, so the sums below cannot wrap around.
    if (capacity > SIZE_MAX - guardBytes - 2 * page) {
        throw NoMemory(capacity, ENOMEM);
    }
    GuardPages pages;
    // With 4096-byte pages, a capacity of 10000 and 4096 guard bytes give 16384 accessible and
    // 20480 mapped bytes.
    pages.accessibleBytes = (capacity + guardBytes + page - 1) / page * page;
    pages.mappedBytes = pages.accessibleBytes + page;
    void* mapped = mmap(nullptr, pages.mappedBytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) {
        throw NoMemory(capacity, errno);
    }
    pages.base = static_cast<char*>(mapped);
    if (mprotect(pages.base + pages.accessibleBytes, page, PROT_NONE) != 0) {
        // Saved first, because munmap may change errno.
        int error = errno;
        munmap(pages.base, pages.mappedBytes);
        throw NoMemory(capacity, error);
    }
    return pages;
}

void UnmapGuardPages(const GuardPages& pages) {
    munmap(pages.base, pages.mappedBytes);
}

}  // namespace emrclient::cli
