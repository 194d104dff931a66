// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <optional>

#include "platform/wide_string.h"

namespace emrclient {

// Reads text the way a standard input stream reads a signed decimal integer: white space
// skipped, one optional "+" or "-", ASCII digits up to the first other character, the rest
// ignored. Nothing when no digit follows. A magnitude beyond the 32-bit range comes back as
// kBeyondInt32 with its sign, so each caller applies its own rule for such numbers.
std::optional<std::int64_t> ReadStreamDecimal(const WideString& text);

inline constexpr std::int64_t kBeyondInt32 = std::int64_t{1} << 32;

}  // namespace emrclient
