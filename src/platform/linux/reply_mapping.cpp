// SPDX-License-Identifier: Apache-2.0
// A mapped block lies in an address range of settings::kReservedReplyBytes (or the block's
// size, if larger) reserved without memory. The range is marked for transparent huge pages,
// which take a 16 MiB reply in 8 page faults instead of 4096. A block that outgrows its range
// moves with mremap.
#include "platform/reply_mapping.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "platform/settings.h"

namespace emrclient::platform {

namespace {

// A mapped block's room ends where a huge page does, so no huge page of it is ever cut by the
// end of the writable part (its head would be filled with small pages, for good). Room that is
// never written costs no memory.
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

std::size_t WholeHugePages(std::size_t bytes) {
    return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}

// The address range a mapped block of capacity bytes lies in, from the block on.
std::size_t RangeOf(std::size_t capacity) {
    return std::max(capacity, settings::kReservedReplyBytes);
}

// Huge pages are a wish: without them (switched off, or none free) the block works the same.
void AskForHugePages(void* range, std::size_t bytes) {
    static_cast<void>(madvise(range, bytes, MADV_HUGEPAGE));
}

// Only the writable part counts as memory the process has committed; the rest of the range is
// address space.
void MakeWritable(char* from, std::size_t bytes) {
    if (mprotect(from, bytes, PROT_READ | PROT_WRITE) != 0) {
        throw std::bad_alloc();
    }
}

// A range that starts where a huge page does: one huge page more is reserved, and what lies
// before and after the aligned range is given back at once.
char* ReserveAligned(std::size_t range) {
    void* reserved = mmap(nullptr, range + kHugePageBytes, PROT_NONE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (reserved == MAP_FAILED) {
        throw std::bad_alloc();
    }
    const auto start = reinterpret_cast<std::uintptr_t>(reserved);
    const std::uintptr_t aligned = (start + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    const std::size_t head = aligned - start;
    if (head != 0) {
        munmap(reserved, head);
    }
    munmap(reinterpret_cast<char*>(aligned) + range, kHugePageBytes - head);
    return reinterpret_cast<char*>(aligned);
}

}  // namespace

char* MapReplyBlock(std::size_t& capacity) {
    const std::size_t room = WholeHugePages(capacity);
    const std::size_t range = RangeOf(room);
    char* block = ReserveAligned(range);
    AskForHugePages(block, range);
    try {
        MakeWritable(block, room);
    } catch (const std::bad_alloc&) {
        munmap(block, range);
        throw;
    }
    capacity = room;
    return block;
}

char* GrowReplyMapping(char* block, std::size_t& capacity, std::size_t wanted) {
    if (wanted <= capacity) {
        return block;
    }
    const std::size_t room = WholeHugePages(wanted);
    const std::size_t range = RangeOf(capacity);
    if (room <= range) {
        MakeWritable(block + capacity, room - capacity);
        capacity = room;
        return block;
    }
    // mremap moves one mapping: the range is made writable whole first (no memory is taken
    // until its pages are written).
    MakeWritable(block + capacity, range - capacity);
    void* grown = mremap(block, range, room, MREMAP_MAYMOVE);
    if (grown == MAP_FAILED) {
        throw std::bad_alloc();
    }
    AskForHugePages(grown, room);
    capacity = room;
    return static_cast<char*>(grown);
}

void UnmapReplyBlock(char* block, std::size_t capacity) noexcept {
    munmap(block, RangeOf(capacity));
}

}  // namespace emrclient::platform
