// SPDX-License-Identifier: Apache-2.0
#include "text/utf16_units_bound.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
// Sixteen bytes at a time where SSE2 is there: a byte's marks are the compares' all-ones bytes,
// subtracted into byte lanes, which are summed every kWordsPerSum blocks.
std::int64_t SixteenAtATime(std::string_view utf8, std::size_t& at) {
    const __m128i continuationEnd = _mm_set1_epi8(static_cast<char>(0xC0));
    const __m128i fourByteStart = _mm_set1_epi8(static_cast<char>(0xEF));
    const __m128i ampersand = _mm_set1_epi8('&');
    const __m128i zero = _mm_setzero_si128();
    std::int64_t units = 0;
    while (at + 16 <= utf8.size()) {
        __m128i continuations = zero;
        __m128i fourByteLeads = zero;
        __m128i ampersands = zero;
        std::size_t blocks = 0;
        for (; blocks < kWordsPerSum && at + 16 <= utf8.size(); ++blocks, at += 16) {
            const __m128i bytes =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(utf8.data() + at));
            // As signed bytes, 0x80 to 0xBF lie below 0xC0, and 0xF0 to 0xFF above 0xEF and
            // below 0.
            continuations = _mm_sub_epi8(continuations, _mm_cmplt_epi8(bytes, continuationEnd));
            fourByteLeads = _mm_sub_epi8(
                fourByteLeads,
                _mm_and_si128(_mm_cmpgt_epi8(bytes, fourByteStart), _mm_cmplt_epi8(bytes, zero)));
            ampersands = _mm_sub_epi8(ampersands, _mm_cmpeq_epi8(bytes, ampersand));
        }
        const auto sum = [zero](__m128i lanes) {
            const __m128i halves = _mm_sad_epu8(lanes, zero);
            return static_cast<std::int64_t>(_mm_cvtsi128_si32(halves)) +
                   _mm_cvtsi128_si32(_mm_srli_si128(halves, 8));
        };
        units += static_cast<std::int64_t>(16 * blocks) - sum(continuations) + sum(fourByteLeads) -
                 3 * sum(ampersands);
    }
    return units;
}
#endif

}  // namespace

// Eight bytes at a time, as a reply is tens of megabytes: the continuation bytes (10xxxxxx),
// four-byte leads (1111xxxx) and '&' of each word are marked by one bit in their byte, the
// marks added up in byte lanes, and the lanes summed every kWordsPerSum words.
std::size_t Utf16UnitsBound(std::string_view utf8) {
    std::int64_t units = 0;
    std::size_t at = 0;
#if defined(__SSE2__)
    units += SixteenAtATime(utf8, at);
#endif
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
