// SPDX-License-Identifier: Apache-2.0
// Control characters no XML text may hold stand for runs of start and end tags, so a fuzzer
// reaches the depth limit with a few bytes: \x01 opens a quarter of the limit, \x02 closes as
// many.
#pragma once

#include <cstddef>
#include <string>

#include "platform/settings.h"

namespace {

inline std::string ExpandNesting(const std::string& xml) {
    const std::size_t run = emrclient::settings::kMaxElementDepth / 4;
    std::string expanded;
    for (char c : xml) {
        if (c == '\x01' || c == '\x02') {
            for (std::size_t i = 0; i < run; ++i) {
                expanded += c == '\x01' ? "<a>" : "</a>";
            }
        } else {
            expanded += c;
        }
    }
    return expanded;
}

}  // namespace
