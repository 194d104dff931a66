// SPDX-License-Identifier: Apache-2.0
#include "text/utf16_units_bound.h"

#include <cstdint>

namespace emrclient {

// Every byte adds to the count by a table lookup, so the loop has no branch of its own: a
// character's first byte one unit, a four-byte character's two, a continuation byte none, and
// '&' the one of its own less the three its reference's bytes count past what it gives.
std::size_t Utf16UnitsBound(std::string_view utf8) {
    static constexpr auto kWeights = [] {
        struct Table {
            std::int8_t weight[256];
        } table{};
        for (int byte = 0; byte < 256; ++byte) {
            table.weight[byte] = byte >= 0x80 && byte < 0xC0 ? 0 : byte >= 0xF0 ? 2 : 1;
        }
        table.weight[static_cast<unsigned char>('&')] = 1 - 3;
        return table;
    }();
    std::int64_t units = 0;
    for (const char byte : utf8) {
        units += kWeights.weight[static_cast<unsigned char>(byte)];
    }
    return units > 0 ? static_cast<std::size_t>(units) : 0;
}

}  // namespace emrclient
