// SPDX-License-Identifier: Apache-2.0
#include "text/copy_without.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace emrclient {
namespace {

// Every length around the 16-byte chunks, and chunks with none, some and only spaces.
TEST(CopyWithout, KeepsEveryOtherByteInOrder) {
    std::mt19937 random(11);
    for (std::size_t length = 0; length < 80; ++length) {
        // Spaces per ten characters on average: 0 gives a text without any, 10 a text of nothing
        // else, which must come out empty.
        for (int density : {0, 1, 5, 10}) {
            std::string text;
            for (std::size_t i = 0; i < length; ++i) {
                text += static_cast<int>(random() % 10) < density
                            ? ' '
                            : static_cast<char>('a' + random() % 26);
            }
            // The standard algorithm serves as the reference result.
            std::string expected;
            std::remove_copy(text.begin(), text.end(), std::back_inserter(expected), ' ');
            EXPECT_EQ(CopyWithout(text.c_str(), text.size(), ' '), expected) << text;
        }
    }
}

// 0xA0 is a space (0x20) with the top bit set, so a comparison that lost that bit would drop it.
// Of the seven bytes the three spaces go and four stay.
TEST(CopyWithout, HighBytesAreNotMistakenForTheRemovedOne) {
    const std::string text = "\xA0\xB4\xED \x20\xA0 ";
    EXPECT_EQ(CopyWithout(text.c_str(), text.size(), ' '), "\xA0\xB4\xED\xA0");
}

}  // namespace
}  // namespace emrclient
