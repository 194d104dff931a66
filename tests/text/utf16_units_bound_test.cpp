// SPDX-License-Identifier: Apache-2.0
#include "text/utf16_units_bound.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>

namespace emrclient {
namespace {

TEST(Utf16UnitsBound, CountsEveryCharacterAndTakesBackWhatReferencesDoNotGive) {
    const struct {
        const char* text;
        std::size_t bound;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"a&lt;b", 3},
        {"&amp;&quot;", 5},
        {"\xE4\xB8\xAD\xE6\x96\x87", 2},
        {"\xF0\x9F\x98\x80", 2},
        {"&#x1F600;", 6},
        {"&#9;", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf16UnitsBound(c.text), c.bound) << c.text;
    }
}

// Texts of random pieces, each with the units it decodes to: the bound is never below them.
TEST(Utf16UnitsBound, IsNeverBelowTheDecodedUnits) {
    const struct {
        const char* bytes;
        std::size_t units;
    } pieces[] = {
        {"a", 1},         {"<e x=\"1\">", 0},  {"</e>", 0},
        {"\xC3\xA9", 1},  {"\xE4\xB8\xAD", 1}, {"\xF0\x9F\x98\x80", 2},
        {"&lt;", 1},      {"&amp;", 1},        {"&#x20AC;", 1},
        {"&#128512;", 2}, {"&#65536;", 2},     {"\r\n", 1},
    };
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    for (int text = 0; text < 200; ++text) {
        std::string bytes;
        std::size_t units = 0;
        for (int i = 0; i < 50; ++i) {
            const auto& piece = pieces[pick(random)];
            bytes += piece.bytes;
            units += piece.units;
        }
        EXPECT_GE(Utf16UnitsBound(bytes), units) << bytes;
    }
}

// Counted eight bytes at a time and the rest one by one: any bytes at all, of any length, give
// what counting them one by one gives.
TEST(Utf16UnitsBound, CountsWordsAsItCountsBytes) {
    const auto byBytes = [](const std::string& bytes) {
        long long units = 0;
        for (const unsigned char byte : bytes) {
            units += byte == '&' ? -2 : byte >= 0x80 && byte < 0xC0 ? 0 : byte >= 0xF0 ? 2 : 1;
        }
        return units > 0 ? static_cast<std::size_t>(units) : 0;
    };
    std::mt19937 random(11);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int text = 0; text < 500; ++text) {
        // Past 255 words too, where the counts of a word's bytes are summed again.
        const std::size_t size = text % 10 == 0 ? 2048 + 8 * text : text % 97;
        std::string bytes(size, '\0');
        for (char& b : bytes) {
            // '&' often, so that words hold several.
            b = static_cast<char>(byte(random) < 32 ? '&' : byte(random));
        }
        EXPECT_EQ(Utf16UnitsBound(bytes), byBytes(bytes));
    }
}

}  // namespace
}  // namespace emrclient
