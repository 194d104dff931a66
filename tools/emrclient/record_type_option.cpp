// SPDX-License-Identifier: Apache-2.0
#include "record_type_option.h"

#include <cstdint>
#include <limits>

#include "exit_status.h"
#include "report_text.h"

namespace emrclient::cli {

// Returns the number in plain form: "+007" gives "7" and "-0" gives "0".
std::string RecordTypeArgument(const std::string& typed) {
    const bool negative = !typed.empty() && typed[0] == '-';
    const std::size_t first = negative || (!typed.empty() && typed[0] == '+') ? 1 : 0;
    // The magnitude of INT32_MIN is one more than INT32_MAX.
    const std::int64_t limit =
        std::int64_t{std::numeric_limits<std::int32_t>::max()} + (negative ? 1 : 0);
    std::int64_t number = 0;
    // False for empty text and for a sign without digits.
    bool valid = first < typed.size();
    for (std::size_t i = first; valid && i < typed.size(); ++i) {
        const char c = typed[i];
        valid = c >= '0' && c <= '9' && number <= limit;
        number = number * 10 + (c - '0');
        // Checked after each digit, so `number` stays far within 64 bits however long the text is.
        // "2147483648" exceeds the limit at its last digit, while "-2147483648" just meets its
        // own.
        valid = valid && number <= limit;
    }
    if (!valid) {
        throw UsageError(
            "option --type takes a decimal number from -2147483648 to 2147483647, "
            "not \"" +
            Printable(typed) + "\" (--raw-type TEXT passes any text)");
    }
    return std::to_string(negative ? -number : number);
}

}  // namespace emrclient::cli
