// SPDX-License-Identifier: Apache-2.0
// What the library's plain scanners of UTF-16 text share (exports/plain_chart_writer.cpp,
// exports/plain_xid_reader.cpp): the units they take for white space, a name's start and one of
// XML 1.0's characters, and the references they read, through whatever cursor each keeps on
// its text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace emrclient::plain_xml {

// Units are given as int, so that a cursor can give a value no unit has past the end.
inline bool IsSpace(int unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r';
}
// ASCII only: a name with any other character is left to the general parser.
inline bool IsNameStart(int unit) {
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || unit == u'_';
}
// A character of XML 1.0 that takes one unit.
inline bool IsSingleUnitChar(char32_t unit) {
    return unit >= 0x20 ? (unit < 0xD800 || (unit >= 0xE000 && unit <= 0xFFFD))
                        : (unit == u'\t' || unit == u'\n' || unit == u'\r');
}

// Whether the scanners take a declaration that names this encoding (in any case): the parse
// reads the text as UTF-16 whatever it names, and these names it accepts without a word; any
// other is left to the general parser to judge.
inline bool TakesEncoding(std::u16string_view name) {
    constexpr std::u16string_view kTaken[] = {u"utf-8", u"utf-16", u"gbk", u"gb2312", u"gb18030"};
    for (const std::u16string_view taken : kTaken) {
        if (name.size() != taken.size()) {
            continue;
        }
        std::size_t i = 0;
        while (i < name.size() &&
               (name[i] >= u'A' && name[i] <= u'Z' ? name[i] + 32 : name[i]) == taken[i]) {
            ++i;
        }
        if (i == name.size()) {
            return true;
        }
    }
    return false;
}

// Digits a character reference may have; more (leading zeros) is left to the general parser.
inline constexpr std::size_t kMaxReferenceDigits = 8;

// A reference after its '&', read through in, which has
//   bool Take(std::u16string_view literal);   // the literal at the position, taken
//   int Peek();                               // the unit at the position; negative at the end
//   void Next();                              // past it
// The character's units (one or two) in units and their count; false for anything but the five
// predefined entities and a character reference to one of XML 1.0's characters, the position
// then anywhere.
template <typename Cursor>
bool ReadReference(Cursor& in, char16_t units[2], std::size_t& count) {
    count = 1;
    constexpr struct {
        std::u16string_view name;
        char16_t unit;
    } kEntities[] = {
        {u"lt;", u'<'}, {u"gt;", u'>'}, {u"amp;", u'&'}, {u"quot;", u'"'}, {u"apos;", u'\''},
    };
    for (const auto& entity : kEntities) {
        if (in.Take(entity.name)) {
            units[0] = entity.unit;
            return true;
        }
    }
    if (!in.Take(u"#")) {
        return false;
    }
    const bool hex = in.Take(u"x");
    std::uint32_t value = 0;
    std::size_t digits = 0;
    for (int unit = in.Peek(); unit != u';'; unit = in.Peek(), ++digits) {
        std::uint32_t digit = 0;
        if (unit >= u'0' && unit <= u'9') {
            digit = static_cast<std::uint32_t>(unit - u'0');
        } else if (hex && unit >= u'a' && unit <= u'f') {
            digit = static_cast<std::uint32_t>(unit - u'a' + 10);
        } else if (hex && unit >= u'A' && unit <= u'F') {
            digit = static_cast<std::uint32_t>(unit - u'A' + 10);
        } else {
            return false;
        }
        if (digits >= kMaxReferenceDigits) {
            return false;
        }
        value = value * (hex ? 16 : 10) + digit;
        in.Next();
    }
    if (digits == 0) {
        return false;
    }
    in.Next();
    if (value <= 0xFFFF) {
        units[0] = static_cast<char16_t>(value);
        return IsSingleUnitChar(units[0]);
    }
    if (value > 0x10FFFF) {
        return false;
    }
    value -= 0x10000;
    units[0] = static_cast<char16_t>(0xD800 + (value >> 10));
    units[1] = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
    count = 2;
    return true;
}

// "<?xml version="1.0" encoding="..." standalone="..."?>" at the very start of a text, read
// through in, which has besides Take
//   bool SkipSpace();                                    // white space, taken; whether any was
//   bool PseudoAttribute(std::u16string_view& value);    // Eq and a quoted value, taken
// Its parts but the version are optional; none at all is fine too. standalone is set when the
// declaration says yes; false for any other declaration, which the general parser judges.
template <typename Cursor>
bool ReadDeclaration(Cursor& in, bool& standalone) {
    if (!in.Take(u"<?xml")) {
        return true;
    }
    std::u16string_view value;
    if (!in.SkipSpace() || !in.Take(u"version") || !in.PseudoAttribute(value) || value != u"1.0") {
        return false;
    }
    bool spaced = in.SkipSpace();
    if (spaced && in.Take(u"encoding")) {
        if (!in.PseudoAttribute(value) || !TakesEncoding(value)) {
            return false;
        }
        spaced = in.SkipSpace();
    }
    if (spaced && in.Take(u"standalone")) {
        if (!in.PseudoAttribute(value) || (value != u"yes" && value != u"no")) {
            return false;
        }
        standalone = value == u"yes";
        in.SkipSpace();
    }
    return in.Take(u"?>");
}

}  // namespace emrclient::plain_xml
