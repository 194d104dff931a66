// SPDX-License-Identifier: Apache-2.0
#include "platform/reply_block_pool.h"

#include <cstdlib>
#include <new>

#include "platform/library_start.h"
#include "platform/object_pool.h"
#include "platform/settings.h"
#include "platform/testing/idle_objects.h"

namespace emrclient::platform {

namespace {

// A block is released as malloc gave it.
struct FreeBlock {
    void operator()(char* block) const noexcept { std::free(block); }
};

using BlockPool = ObjectPool<char, settings::kFirstReplyBlockPoolSlots, FreeBlock>;
BlockPool idleBlocks;

void FreeIdleBlocks() noexcept {
    idleBlocks.Empty();
}

// Runs the registration while the library's statics are initialised; the flag only gives the call
// a place to happen. idleBlocks, defined above it, is already constructed by then.
[[maybe_unused]] const bool freedAtStop = (RegisterStopHook(&FreeIdleBlocks), true);

}  // namespace

char* TakeFirstReplyBlock() {
    // release() passes ownership to the caller as a bare pointer; an empty pool yields null and
    // falls through to malloc.
    if (char* block = idleBlocks.Take().release()) {
        return block;
    }
    void* block = std::malloc(settings::kFirstReplyBlockBytes);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return static_cast<char*>(block);
}

void GiveBackFirstReplyBlock(char* block) noexcept {
    // Wrapping the block makes a full pool free it through FreeBlock; a null block is ignored.
    idleBlocks.Give(BlockPool::Owned(block));
}

unsigned IdleFirstReplyBlocks() {
    return idleBlocks.idle();
}

}  // namespace emrclient::platform
