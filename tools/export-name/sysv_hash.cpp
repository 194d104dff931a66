// SPDX-License-Identifier: Apache-2.0
#include "sysv_hash.h"

namespace exportname {

std::uint32_t SysvHash(std::string_view name) {
    std::uint32_t h = 0;
    for (unsigned char c : name) {
        h = (h << 4) + c;
        const std::uint32_t high = h & 0xf0000000u;
        // Folds the top four bits back in, then clears them, so the result fits in 28 bits:
        // 0x12345678 becomes 0x12345668, then 0x02345668.
        if (high != 0) {
            h ^= high >> 24;
        }
        h &= ~high;
    }
    return h;
}

SysvHashTable BuildSysvHash(const std::vector<std::string_view>& names, std::uint32_t nbucket) {
    SysvHashTable table{std::vector<std::uint32_t>(nbucket, 0),
                        std::vector<std::uint32_t>(names.size(), 0)};
    if (nbucket == 0) {
        return table;
    }
    // Starts at 1 because 0 ends a chain. Each symbol goes in front of its bucket: if 2 and 5
    // share one, the bucket holds 5, chains[5] is 2 and chains[2] is 0. Of two equal names, the
    // higher index is therefore found first.
    for (std::uint32_t index = 1; index < names.size(); ++index) {
        std::uint32_t& head = table.buckets[SysvHash(names[index]) % nbucket];
        table.chains[index] = head;
        head = index;
    }
    return table;
}

std::uint32_t LookupSysvHash(const SysvHashTable& table, const std::vector<std::string_view>& names,
                             std::string_view name) {
    if (table.buckets.empty()) {
        return 0;
    }
    std::uint32_t index = table.buckets[SysvHash(name) % table.buckets.size()];
    // A chain longer than the symbol count means a loop; stop rather than spin.
    for (std::size_t steps = 0; index != 0 && steps < names.size(); ++steps) {
        // Checked before indexing, since a table not built here may hold any value; chains must be
        // at least as long as names.
        if (index >= names.size()) {
            return 0;
        }
        if (names[index] == name) {
            return index;
        }
        index = table.chains[index];
    }
    return 0;
}

}  // namespace exportname
