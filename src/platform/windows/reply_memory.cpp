// The C runtime's heap: Windows' own heap gives a large block pages of its own and grows it in
// place where the address space behind it is free.
#include "platform/reply_memory.h"

#include <cstdlib>

#include "platform/heap_block.h"

namespace emrclient::platform {

char* GrowReplyBlock(char* block, std::size_t& capacity, std::size_t keep, std::size_t wanted) {
    char* grown = GrowHeapBlock(block, capacity, keep, wanted);
    capacity = wanted;
    return grown;
}

void FreeReplyBlock(char* block, std::size_t /*capacity*/) noexcept {
    std::free(block);
}

}  // namespace emrclient::platform
