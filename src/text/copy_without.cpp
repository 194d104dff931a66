// SPDX-License-Identifier: Apache-2.0
#include "text/copy_without.h"

#include <array>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Defined only for x86 targets; without it the table, the SSSE3 copy and the CPU check drop out,
// and CopyWithout uses the byte loop alone.
#define EMRCLIENT_HAVE_SSSE3_PATH 1
#endif

namespace emrclient {

namespace {

// Stores each byte but moves the write position on only for kept ones, so a removed byte is
// overwritten by the next. Removing '-' from "a-b" stores 'a', '-', then 'b' over the '-', and
// gives 2. A removed byte at the end stays in out past the returned count.
std::size_t CopyWithoutScalar(const char* in, std::size_t length, char removed, char* out) {
    std::size_t written = 0;
    for (std::size_t i = 0; i < length; ++i) {
        out[written] = in[i];
        written += in[i] != removed;
    }
    return written;
}

#ifdef EMRCLIENT_HAVE_SSSE3_PATH

// For each 8-bit mask of bytes to drop: the shuffle that packs the kept bytes to the front,
// and how many are kept.
struct PackTable {
    // Each row is 16 bytes long, so aligning the array aligns every row, which _mm_load_si128
    // requires.
    alignas(16) std::array<std::array<std::uint8_t, 16>, 256> shuffles{};
    std::array<std::uint8_t, 256> kept{};

    PackTable() {
        for (unsigned mask = 0; mask < 256; ++mask) {
            std::uint8_t count = 0;
            for (std::uint8_t byte = 0; byte < 8; ++byte) {
                if ((mask & (1u << byte)) == 0) {
                    // Mask 0b00000101 drops bytes 0 and 2: the row starts 1, 3, 4, 5, 6, 7 and
                    // kept is 6.
                    shuffles[mask][count++] = byte;
                }
            }
            for (std::uint8_t rest = count; rest < 16; ++rest) {
                // An index with its high bit set makes the shuffle write a zero byte there.
                shuffles[mask][rest] = 0x80;
            }
            kept[mask] = count;
        }
    }
};

const PackTable& Table() {
    static const PackTable table;
    return table;
}

// Sixteen bytes at a time: a chunk without the byte is stored whole, otherwise each half is
// packed with one shuffle. Every store writes 8 or 16 bytes, so out needs 16 bytes of room
// beyond the result.
__attribute__((target("ssse3"))) std::size_t CopyWithoutSsse3(const char* in, std::size_t length,
                                                              char removed, char* out) {
    const PackTable& table = Table();
    const __m128i needle = _mm_set1_epi8(removed);
    std::size_t written = 0;
    std::size_t i = 0;
    // Whole chunks only, so no load reads past the input; the up to 15 bytes left go to the scalar
    // loop.
    for (; i + 16 <= length; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const unsigned mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, needle)));
        if (mask == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written), chunk);
            written += 16;
            continue;
        }
        const unsigned low = mask & 0xFF;
        const unsigned high = mask >> 8;
        const __m128i lowShuffle =
            _mm_load_si128(reinterpret_cast<const __m128i*>(table.shuffles[low].data()));
        const __m128i highShuffle =
            _mm_load_si128(reinterpret_cast<const __m128i*>(table.shuffles[high].data()));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + written),
                         _mm_shuffle_epi8(chunk, lowShuffle));
        // Eight bytes were stored but only the kept ones count; the next store begins right after
        // them and covers the filler.
        written += table.kept[low];
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + written),
                         _mm_shuffle_epi8(_mm_srli_si128(chunk, 8), highShuffle));
        // The shift above moved bytes 8 to 15 down to 0 to 7, so the same table serves both
        // halves.
        written += table.kept[high];
    }
    return written + CopyWithoutScalar(in + i, length - i, removed, out + written);
}

// Asked before CopyWithoutSsse3 runs, since its instructions fault on a CPU without them.
bool HaveSsse3() {
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}

#endif

}  // namespace

std::string CopyWithout(const char* text, std::size_t length, char removed) {
    // Sized for a text that loses nothing plus the room the wide stores ask for; the resize below
    // cuts off whatever lies past the kept bytes.
    std::string result(length + 16, '\0');
    std::size_t written;
#ifdef EMRCLIENT_HAVE_SSSE3_PATH
    if (HaveSsse3()) {
        written = CopyWithoutSsse3(text, length, removed, result.data());
    } else {
        written = CopyWithoutScalar(text, length, removed, result.data());
    }
#else
    written = CopyWithoutScalar(text, length, removed, result.data());
#endif
    result.resize(written);
    return result;
}

}  // namespace emrclient
