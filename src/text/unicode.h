// SPDX-License-Identifier: Apache-2.0
// The few Unicode facts the library's text code needs: UTF-16 surrogates, XML 1.0's characters,
// the ASCII names the fast writers and readers take, and one well-formed UTF-8 sequence read or
// written. Header-only on the standard library alone, so the command-line host may share it.
#pragma once

#include <cstddef>
#include <string>

namespace emrclient::unicode {

constexpr bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

constexpr bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The character a high and a low surrogate stand for.
constexpr char32_t FromSurrogates(char16_t high, char16_t low) {
    return 0x10000 + ((char32_t{high} - 0xD800) << 10) + (char32_t{low} - 0xDC00);
}

// XML 1.0's Char: tab, line feed, carriage return, U+0020 to U+D7FF, U+E000 to U+FFFD and
// U+10000 to U+10FFFF.
constexpr bool IsXmlChar(char32_t c) {
    if (c < 0x20) {
        return c == '\t' || c == '\n' || c == '\r';
    }
    return c < 0xD800 || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The first character of a name as the fast paths take it: an ASCII letter or '_'; a name
// with anything else (a ':' first, a character outside ASCII) is left to the general code.
constexpr bool IsAsciiNameStart(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// A later character of such a name: also digits, '.' and '-'.
constexpr bool IsAsciiNameChar(char32_t c) {
    return IsAsciiNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// The length of the well-formed UTF-8 sequence of more than one byte at bytes (available
// bytes from there), and its character in c; 0 when there is none (RFC 3629: no overlong
// form, no surrogate, nothing past U+10FFFF, no sequence cut short).
inline std::size_t DecodeUtf8MultiByte(const unsigned char* bytes, std::size_t available,
                                       char32_t& c) {
    const unsigned char lead = bytes[0];
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (available < length || bytes[1] < low || bytes[1] > high) {
        return 0;
    }
    c = (c << 6) | (bytes[1] & 0x3F);
    for (std::size_t i = 2; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80) {
            return 0;
        }
        c = (c << 6) | (bytes[i] & 0x3F);
    }
    return length;
}

// c (U+0080 or above, no surrogate) in UTF-8 at the end of out.
inline void AppendUtf8MultiByte(char32_t c, std::string& out) {
    if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    }
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
}

// c in UTF-16 at out, out moved past it.
inline void PutUtf16(char32_t c, char16_t*& out) {
    if (c < 0x10000) {
        *out++ = static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        *out++ = static_cast<char16_t>(0xD800 + (c >> 10));
        *out++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

}  // namespace emrclient::unicode
