// SPDX-License-Identifier: Apache-2.0
#include "text/utf16_units_bound.h"

#include <cstdint>
#include <cstring>

namespace emrclient {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080u;
constexpr std::uint64_t kLowSevenBits = 0x7F7F7F7F7F7F7F7Fu;
constexpr std::uint64_t kLowBytes = 0x00FF00FF00FF00FFu;
// Words counted into byte lanes before the lanes are summed: a lane takes at most one a word.
constexpr std::size_t kWordsPerSum = 255;

// The high bit of every byte of word that is 0, of no other.
std::uint64_t ZeroBytes(std::uint64_t word) {
    return ~(((word & kLowSevenBits) + kLowSevenBits) | word | kLowSevenBits);
}

// The sum of the eight byte lanes of lanes.
std::int64_t SumOfLanes(std::uint64_t lanes) {
    const std::uint64_t pairs = (lanes & kLowBytes) + ((lanes >> 8) & kLowBytes);
    return static_cast<std::int64_t>((pairs * 0x0001000100010001u) >> 48);
}

// What one byte adds: a character's first byte a unit, a four-byte character's two, a
// continuation byte none, and '&' its own unit less the three its reference's bytes count past
// what it gives.
int Weight(unsigned char byte) {
    if (byte == '&') {
        return 1 - 3;
    }
    return byte >= 0x80 && byte < 0xC0 ? 0 : byte >= 0xF0 ? 2 : 1;
}

}  // namespace

// Eight bytes at a time, as a reply is tens of megabytes: the continuation bytes (10xxxxxx),
// four-byte leads (1111xxxx) and '&' of each word are marked by one bit in their byte, the
// marks added up in byte lanes, and the lanes summed every kWordsPerSum words.
std::size_t Utf16UnitsBound(std::string_view utf8) {
    std::int64_t units = 0;
    std::size_t at = 0;
    while (at + 8 <= utf8.size()) {
        std::uint64_t continuations = 0;
        std::uint64_t fourByteLeads = 0;
        std::uint64_t ampersands = 0;
        std::size_t words = 0;
        for (; words < kWordsPerSum && at + 8 <= utf8.size(); ++words, at += 8) {
            std::uint64_t word;
            std::memcpy(&word, utf8.data() + at, sizeof word);
            continuations += (word & ~(word << 1) & kHighBits) >> 7;
            fourByteLeads += (word & (word << 1) & (word << 2) & (word << 3) & kHighBits) >> 7;
            ampersands += (ZeroBytes(word ^ 0x2626262626262626u) & kHighBits) >> 7;
        }
        units += static_cast<std::int64_t>(8 * words) - SumOfLanes(continuations) +
                 SumOfLanes(fourByteLeads) - 3 * SumOfLanes(ampersands);
    }
    for (; at < utf8.size(); ++at) {
        units += Weight(static_cast<unsigned char>(utf8[at]));
    }
    return units > 0 ? static_cast<std::size_t>(units) : 0;
}

}  // namespace emrclient
