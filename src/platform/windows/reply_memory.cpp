// SPDX-License-Identifier: Apache-2.0
// The C runtime's heap: Windows' own heap gives a large block pages of its own and grows it in
// place where the address space behind it is free.
#include "platform/reply_memory.h"

#include "platform/heap_block.h"

namespace emrclient::platform {

char* GrowReplyBlock(char* block, std::size_t& capacity, std::size_t keep, std::size_t wanted) {
    return GrowHeapBlock(block, capacity, keep, wanted);
}

void FreeReplyBlock(char* block, std::size_t capacity) noexcept {
    if (block != nullptr) {
        FreeHeapBlock(block, capacity);
    }
}

}  // namespace emrclient::platform
