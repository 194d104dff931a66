// Small blocks live on the heap; from settings::kMappedReplyBytes on a block is a mapping of
// its own, grown with mremap (the pages move, no byte is copied and no page is touched again)
// and marked for transparent huge pages, which take a 16 MiB reply in 8 page faults instead of
// 4096.
#include "platform/reply_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/heap_block.h"
#include "platform/settings.h"

namespace emrclient::platform {

namespace {

bool IsMapped(std::size_t capacity) {
    return capacity >= settings::kMappedReplyBytes;
}

std::size_t WholePages(std::size_t bytes) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

// Huge pages are a wish: without them (switched off, or none free) the block works the same.
void AskForHugePages(char* block, std::size_t capacity) {
    static_cast<void>(madvise(block, capacity, MADV_HUGEPAGE));
}

char* Map(std::size_t capacity) {
    void* block =
        mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        throw std::bad_alloc();
    }
    AskForHugePages(static_cast<char*>(block), capacity);
    return static_cast<char*>(block);
}

}  // namespace

char* GrowReplyBlock(char* block, std::size_t& capacity, std::size_t keep, std::size_t wanted) {
    if (block != nullptr && wanted <= capacity) {
        return block;
    }
    if (!IsMapped(wanted)) {
        return GrowHeapBlock(block, capacity, keep, wanted);
    }
    const std::size_t mapped = WholePages(wanted);
    if (IsMapped(capacity)) {
        void* grown = mremap(block, capacity, mapped, MREMAP_MAYMOVE);
        if (grown == MAP_FAILED) {
            throw std::bad_alloc();
        }
        AskForHugePages(static_cast<char*>(grown), mapped);
        capacity = mapped;
        return static_cast<char*>(grown);
    }
    char* grown = Map(mapped);
    if (keep != 0) {
        std::memcpy(grown, block, keep);
    }
    if (block != nullptr) {
        FreeHeapBlock(block, capacity);
    }
    capacity = mapped;
    return grown;
}

void FreeReplyBlock(char* block, std::size_t capacity) noexcept {
    if (IsMapped(capacity)) {
        munmap(block, capacity);
    } else if (block != nullptr) {
        FreeHeapBlock(block, capacity);
    }
}

}  // namespace emrclient::platform
