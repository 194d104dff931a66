// SPDX-License-Identifier: Apache-2.0
#include "text/parse_memory_budget.h"

#include <gtest/gtest.h>
#include <xercesc/util/OutOfMemoryException.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace emrclient {
namespace {

using xercesc::OutOfMemoryException;

constexpr std::size_t kMiB = std::size_t{1} << 20;

TEST(ParseMemoryBudget, BoundIsTheFloorOrProportionalToTheText) {
    struct BoundCase {
        std::uint32_t inputBytes;
        std::uint64_t bound;
    };
    const BoundCase cases[] = {
        {0, 64 * kMiB},
        {512 * 1024, 64 * kMiB},
        {512 * 1024 + 1, 64 * kMiB + 128},
        {16 * kMiB, std::uint64_t{2048} * kMiB},
        {std::numeric_limits<std::uint32_t>::max(),
         std::min<std::uint64_t>(std::uint64_t{0xFFFFFFFF} * 128,
                                 std::numeric_limits<std::size_t>::max())},
    };
    for (const BoundCase& c : cases) {
        EXPECT_EQ(ParseMemoryBudget::BoundFor(c.inputBytes), c.bound) << c.inputBytes;
    }
}

TEST(ParseMemoryBudget, BoundsTheBytesHeldWhileArmed) {
    ParseMemoryBudget budget;
    budget.Arm(100);
    void* first = budget.allocate(60);
    // Bytes given back make room again: what counts is what is held at once.
    budget.deallocate(first);
    first = budget.allocate(60);
    void* second = budget.allocate(40);
    EXPECT_FALSE(budget.exceeded());
    EXPECT_THROW(budget.allocate(1), OutOfMemoryException);
    EXPECT_TRUE(budget.exceeded());
    // Once past the bound every allocation fails until the parse is over, even one that fits.
    budget.deallocate(second);
    EXPECT_THROW(budget.allocate(1), OutOfMemoryException);
    budget.Disarm();
    void* after = budget.allocate(1000);
    budget.deallocate(after);
    budget.deallocate(first);
    // A new parse starts with nothing exceeded.
    budget.Arm(100);
    EXPECT_FALSE(budget.exceeded());
    budget.deallocate(budget.allocate(100));
}

TEST(ParseMemoryBudget, BlocksKeepTheirAlignment) {
    ParseMemoryBudget budget;
    for (std::size_t size : {1, 3, 24, 4096}) {
        void* block = budget.allocate(size);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % alignof(std::max_align_t), 0u);
        budget.deallocate(block);
    }
    budget.deallocate(nullptr);
}

}  // namespace
}  // namespace emrclient
