// SPDX-License-Identifier: Apache-2.0
#include "buffer_size.h"

#include <cctype>
#include <cstdint>

#include "exit_status.h"

namespace emrclient::cli {

namespace {

// Zero marks an unknown suffix, since no real factor is zero, and ParseBufferSize turns it into
// its usage error. The match is exact, so "k" and "KB" give zero too.
std::size_t SuffixFactor(const std::string& suffix) {
    if (suffix.empty()) {
        return 1;
    }
    if (suffix == "K") {
        return std::size_t{1} << 10;
    }
    if (suffix == "M") {
        return std::size_t{1} << 20;
    }
    if (suffix == "G") {
        return std::size_t{1} << 30;
    }
    return 0;
}

}  // namespace

std::size_t ParseBufferSize(const std::string& text) {
    const CliError invalid =
        UsageError("--buffer-size takes a byte count, optionally with K, M or G: " + text);
    std::size_t digits = 0;
    std::size_t value = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) {
        std::size_t digit = static_cast<std::size_t>(text[digits] - '0');
        // Tested before multiplying, because an unsigned product would wrap silently. With a
        // 32-bit size_t, 429496729 may still take the digit 5 but not 6.
        if (value > (SIZE_MAX - digit) / 10) {
            throw invalid;
        }
        value = value * 10 + digit;
        ++digits;
    }
    std::size_t factor = SuffixFactor(text.substr(digits));
    // The zero factor must be ruled out before the division by it.
    if (digits == 0 || factor == 0 || value == 0 || value > SIZE_MAX / factor) {
        throw invalid;
    }
    return value * factor;
}

}  // namespace emrclient::cli
