// SPDX-License-Identifier: Apache-2.0
#include "platform/reply_memory.h"
#include "platform/testing/idle_objects.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "platform/library_start.h"
#include "platform/reply_block_pool.h"
#include "platform/settings.h"

namespace emrclient::platform {
namespace {

// A byte that tells its position from its neighbours'.
char PatternAt(std::size_t at) {
    return static_cast<char>((at * 131 + at / 4096) & 0xFF);
}

// A block grown step by step across the heap sizes, the mapped ones and past its range keeps every
// byte it was asked to keep, and offers at least the room asked for, which can all be written.
TEST(ReplyMemory, GrowingKeepsTheBytesAcrossEveryKindOfBlock) {
    const std::size_t mapped = settings::kMappedReplyBytes;
    // Past kReservedReplyBytes a mapped block leaves its range and moves.
    const std::vector<std::size_t> steps = {1000,
                                            64 << 10,
                                            mapped - 1,
                                            mapped,
                                            mapped + 1,
                                            3 * mapped,
                                            40 * mapped,
                                            settings::kReservedReplyBytes + 1,
                                            settings::kReservedReplyBytes + 5 * mapped};
    char* block = nullptr;
    std::size_t capacity = 0;
    std::size_t filled = 0;
    for (const std::size_t wanted : steps) {
        SCOPED_TRACE(wanted);
        block = GrowReplyBlock(block, capacity, filled, wanted);
        ASSERT_NE(block, nullptr);
        ASSERT_GE(capacity, wanted);
        for (std::size_t at = 0; at < filled; ++at) {
            if (block[at] != PatternAt(at)) {
                FAIL() << "byte " << at << " of " << filled << " lost";
            }
        }
        for (std::size_t at = filled; at < capacity; ++at) {
            block[at] = PatternAt(at);
        }
        filled = capacity;
    }
    FreeReplyBlock(block, capacity);
}

// The kept bytes survive whichever way a block grows: a heap block mostly room (copied by
// hand), one mostly full (realloc), one that becomes a mapping.
TEST(ReplyMemory, KeepsWhatItIsAskedToKeepHoweverItGrows) {
    struct Case {
        std::size_t first;
        std::size_t keep;
        std::size_t wanted;
    };
    const Case cases[] = {
        {64 << 10, 10, 70 << 10},
        {64 << 10, 40 << 10, 70 << 10},
        {100, 1, 2 * settings::kMappedReplyBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keep);
        std::size_t capacity = 0;
        char* block = GrowReplyBlock(nullptr, capacity, 0, c.first);
        for (std::size_t at = 0; at < c.keep; ++at) {
            block[at] = PatternAt(at);
        }
        block = GrowReplyBlock(block, capacity, c.keep, c.wanted);
        ASSERT_GE(capacity, c.wanted);
        for (std::size_t at = 0; at < c.keep; ++at) {
            ASSERT_EQ(block[at], PatternAt(at)) << at;
        }
        FreeReplyBlock(block, capacity);
    }
}

// A reply starts in a first block that the next reply gets again, up to the pool's cap; the
// stop sequence frees the idle ones.
TEST(ReplyMemory, FirstBlocksServeTheNextRepliesUpToThePoolsCap) {
    StopLibrary();
    std::size_t capacity = 0;
    char* first = GrowReplyBlock(nullptr, capacity, 0, settings::kReceiveChunkBytes);
    EXPECT_EQ(capacity, settings::kFirstReplyBlockBytes);
    FreeReplyBlock(first, capacity);
    EXPECT_EQ(IdleFirstReplyBlocks(), 1u);
    std::size_t again = 0;
    EXPECT_EQ(GrowReplyBlock(nullptr, again, 0, 100), first);
    FreeReplyBlock(first, again);

    std::vector<char*> inUse;
    for (std::size_t i = 0; i < settings::kFirstReplyBlockPoolSlots + 2; ++i) {
        std::size_t each = 0;
        inUse.push_back(GrowReplyBlock(nullptr, each, 0, settings::kReceiveChunkBytes));
    }
    EXPECT_EQ(IdleFirstReplyBlocks(), 0u);
    for (char* block : inUse) {
        FreeReplyBlock(block, settings::kFirstReplyBlockBytes);
    }
    EXPECT_EQ(IdleFirstReplyBlocks(), settings::kFirstReplyBlockPoolSlots);
    // This process started none of the library's steps, so only the hooks run.
    StopLibrary();
    EXPECT_EQ(IdleFirstReplyBlocks(), 0u);
}

}  // namespace
}  // namespace emrclient::platform
