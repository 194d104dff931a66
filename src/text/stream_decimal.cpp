// SPDX-License-Identifier: Apache-2.0
#include "text/stream_decimal.h"

namespace emrclient {

namespace {

// White space as the C locale's stream input skips it.
bool IsStreamSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

}  // namespace

std::optional<std::int64_t> ReadStreamDecimal(const WideString& text) {
    std::size_t i = 0;
    while (i < text.size() && IsStreamSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // A sign must touch its digits: "+ 5" gives nothing, as do empty text and a lone "-".
    if (i == text.size() || !IsDigit(text[i])) {
        return std::nullopt;
    }
    std::int64_t magnitude = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        magnitude = magnitude * 10 + (text[i] - u'0');
        // Clamping after each digit bounds the next step by 10 * 2^32 + 9, so a digit run of any
        // length cannot overflow 64 bits; once reached, the clamp holds, as further digits only
        // exceed it again.
        if (magnitude > kBeyondInt32) {
            magnitude = kBeyondInt32;
        }
    }
    return negative ? -magnitude : magnitude;
}

}  // namespace emrclient
