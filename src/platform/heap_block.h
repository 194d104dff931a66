// SPDX-License-Identifier: Apache-2.0
// A reply block on the C runtime's heap (platform/reply_memory.h), both systems' way.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/reply_block_pool.h"
#include "platform/settings.h"

namespace emrclient::platform {

// The heap block at block (capacity bytes; null for none) grown to at least wanted bytes, its
// first keep bytes kept; sets capacity. A new block that small is a reply's first block, from
// the pool. realloc copies the whole block when it cannot grow it where it is, so a block that
// is mostly room (the first block, once the reply's length is known) has only its kept bytes
// copied.
inline char* GrowHeapBlock(char* block, std::size_t& capacity, std::size_t keep,
                           std::size_t wanted) {
    if (block != nullptr && wanted <= capacity) {
        return block;
    }
    if (block == nullptr && wanted <= settings::kFirstReplyBlockBytes) {
        capacity = settings::kFirstReplyBlockBytes;
        return TakeFirstReplyBlock();
    }
    void* grown = nullptr;
    if (block != nullptr && keep < capacity / 2) {
        grown = std::malloc(wanted);
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        std::memcpy(grown, block, keep);
        std::free(block);
    } else {
        grown = std::realloc(block, wanted);
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
    }
    capacity = wanted;
    return static_cast<char*>(grown);
}

// A first block goes back to the pool.
inline void FreeHeapBlock(char* block, std::size_t capacity) noexcept {
    if (capacity == settings::kFirstReplyBlockBytes) {
        GiveBackFirstReplyBlock(block);
    } else {
        std::free(block);
    }
}

}  // namespace emrclient::platform
