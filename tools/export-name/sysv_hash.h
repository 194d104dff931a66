// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace exportname {

// The bucket and chain arrays of a SysV `.hash` section; chains has one entry per dynamic symbol.
struct SysvHashTable {
    std::vector<std::uint32_t> buckets;
    std::vector<std::uint32_t> chains;
};

std::uint32_t SysvHash(std::string_view name);

// names[i] is the name of dynamic symbol i; entry 0 is the null symbol and is never listed.
SysvHashTable BuildSysvHash(const std::vector<std::string_view>& names, std::uint32_t nbucket);

// Index of the first symbol named `name` that a loader walking the table reaches, or 0.
std::uint32_t LookupSysvHash(const SysvHashTable& table, const std::vector<std::string_view>& names,
                             std::string_view name);

}  // namespace exportname
