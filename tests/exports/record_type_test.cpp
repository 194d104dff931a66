// SPDX-License-Identifier: Apache-2.0
#include "exports/record_type.h"

#include <gtest/gtest.h>

namespace emrclient {
namespace {

// Pins how a record type is read from the host's text: leading whitespace, an optional sign, then
// decimal digits up to the first other character. Text without a number, or with one outside 32
// bits, gives 0.
struct TypeCase {
    const char16_t* text;
    std::int32_t type;
};

TEST(ReadRecordType, StreamRules) {
    // The smallest value is written as a subtraction because 2147483648 doesn't fit a 32-bit int
    // before the minus is applied.
    const TypeCase cases[] = {
        {u"6", 6},
        {u" 6", 6},
        {u"\t\n6", 6},
        {u"+6", 6},
        {u"06", 6},
        {u"6a", 6},
        {u"-6", -6},
        {u"50", 50},
        {u"60", 60},
        {u"", 0},
        {u"abc", 0},
        {u"0", 0},
        {u"0x32", 0},
        {u"+", 0},
        {u"-", 0},
        {u"+-6", 0},
        {u"- 6", 0},
        {u"\uFF16", 0},  // fullwidth six is no ASCII digit
        {u"2147483647", 2147483647},
        {u"-2147483648", -2147483647 - 1},
        {u"2147483648", 0},
        {u"-2147483649", 0},
        {u"99999999999999999999999", 0},
    };
    for (const TypeCase& c : cases) {
        EXPECT_EQ(ReadRecordType(c.text), c.type) << std::u16string(c.text).size();
    }
}

}  // namespace
}  // namespace emrclient
