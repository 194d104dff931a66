// SPDX-License-Identifier: Apache-2.0
// The memory behind a GuardedBuffer: readable and writable pages, then one page that cannot be
// touched at all. The system's part of GuardedBuffer (guard_pages_posix.cpp with mmap,
// guard_pages_windows.cpp with VirtualAlloc).
#pragma once

#include <cstddef>

namespace emrclient::cli {

struct GuardPages {
    char* base = nullptr;
    // capacity and at least GuardedBuffer::kMinGuardBytes more, rounded up to whole pages.
    std::size_t accessibleBytes = 0;
    // accessibleBytes and the inaccessible page.
    std::size_t mappedBytes = 0;
};

// Pages for capacity usable bytes and guardBytes of guard region, reserved but not committed
// to more than is touched. Throws a CliError (input/output) naming capacity.
GuardPages MapGuardPages(std::size_t capacity, std::size_t guardBytes);
void UnmapGuardPages(const GuardPages& pages);

}  // namespace emrclient::cli
