#include "platform/reply_memory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "platform/settings.h"

namespace emrclient::platform {
namespace {

// A byte that tells its position from its neighbours'.
char PatternAt(std::size_t at) {
    return static_cast<char>((at * 131 + at / 4096) & 0xFF);
}

// A block grown step by step across the heap and mapped sizes keeps every byte it was asked
// to keep, and offers at least the room asked for, which can all be written.
TEST(ReplyMemory, GrowingKeepsTheBytesAcrossEveryKindOfBlock) {
    const std::size_t mapped = settings::kMappedReplyBytes;
    const std::vector<std::size_t> steps = {1000,       64 << 10,   mapped - 1, mapped,
                                            mapped + 1, 3 * mapped, 40 * mapped};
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

}  // namespace
}  // namespace emrclient::platform
