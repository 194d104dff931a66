// SPDX-License-Identifier: Apache-2.0
#include "exports/record_type.h"

#include <limits>

#include "text/stream_decimal.h"

namespace emrclient {

// Parses into 64 bits so the range test precedes the narrowing: 2147483648 yields 0, not a wrapped
// negative, and a real "0" looks like failure.
std::int32_t ReadRecordType(const WideString& text) {
    std::optional<std::int64_t> number = ReadStreamDecimal(text);
    if (!number || *number < std::numeric_limits<std::int32_t>::min() ||
        *number > std::numeric_limits<std::int32_t>::max()) {
        return 0;
    }
    return static_cast<std::int32_t>(*number);
}

}  // namespace emrclient
