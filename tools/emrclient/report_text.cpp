// SPDX-License-Identifier: Apache-2.0
#include "report_text.h"

#include <cstdio>

namespace emrclient::cli {

namespace {

// The code point at text[at] and the bytes it takes; a byte that starts no sequence counts
// as one column-wide character of its own.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
    // Advances at before anything else, so a call consumes at least one byte and DisplayWidth's
    // loop ends on malformed input too. The caller must pass at < text.size().
    const auto lead = static_cast<unsigned char>(text[at++]);
    // A stray continuation byte (0x80 to 0xBF) falls through to 0 and stands alone.
    int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    // The mask drops the length bits of the lead byte. For E4 BD 93, more is 2 and c starts as 4;
    // the two rounds below add 0x3D and 0x13, giving U+4F53.
    char32_t c = more == 3 ? lead & 0x07 : more == 2 ? lead & 0x0F : more == 1 ? lead & 0x1F : lead;
    // A sequence cut short ends here with the bits gathered so far; the byte that broke it is left
    // for the next call.
    while (more-- > 0 && at < text.size() &&
           (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
        c = (c << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
    }
    return c;
}

// East Asian Wide and Fullwidth ranges (Unicode's EastAsianWidth.txt, W and F), coarsely.
bool IsWide(char32_t c) {
    // Half-width katakana from U+FF61 lie outside these ranges and take one column.
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
           (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

bool IsCombining(char32_t c) {
    // Besides accents this takes in U+200B to U+200F, the zero-width space, joiners and direction
    // marks.
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0xFE20 && c <= 0xFE2F);
}

}  // namespace

std::size_t DisplayWidth(std::string_view utf8) {
    std::size_t width = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        const char32_t c = NextCodePoint(utf8, at);
        width += IsWide(c) ? 2 : IsCombining(c) ? 0 : 1;
    }
    return width;
}

std::string PadTo(std::string_view utf8, std::size_t width) {
    std::string padded(utf8);
    const std::size_t used = DisplayWidth(utf8);
    // Text that fills or exceeds the column still gets one space, so neighbouring columns never
    // touch: "体温" uses 4 columns, so width 6 adds two spaces and width 4 adds one.
    padded.append(used < width ? width - used : 1, ' ');
    return padded;
}

std::string Printable(std::string_view utf8) {
    static const char kHex[] = "0123456789abcdef";
    std::string shown;
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass unchanged, which keeps multi-byte characters whole; ESC (0x1B)
        // becomes \x1b.
        if (byte < 0x20 || byte == 0x7F) {
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0xF];
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string FormatMilliseconds(double milliseconds) {
    char text[32];
    // The format is chosen before rounding, so 99.96 prints as "100.0 ms" and 100 as "100 ms".
    std::snprintf(text, sizeof text, milliseconds < 100 ? "%.1f ms" : "%.0f ms", milliseconds);
    return text;
}

std::string FormatSeconds(long long milliseconds) {
    std::string text = std::to_string(milliseconds / 1000);
    if (long long fraction = milliseconds % 1000) {
        char digits[8];
        // Three digits keep leading zeros: 50 becomes "050", then "05", and 1050 shows as "1.05
        // s". The fraction is not zero here, so the search below finds a digit to stop at.
        std::snprintf(digits, sizeof digits, "%03lld", fraction);
        std::string decimals(digits);
        decimals.erase(decimals.find_last_not_of('0') + 1);
        text += "." + decimals;
    }
    return text + " s";
}

}  // namespace emrclient::cli
