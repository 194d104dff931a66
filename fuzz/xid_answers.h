// SPDX-License-Identifier: Apache-2.0
// What the differential xid fuzzers share: the fuzzer's bytes taken as GetXidData2 takes its
// arguments; what they compare their readers with, the tree's answer and the one-pass reader
// with the tree behind it as GetXidData2 runs them (nothing where the reading throws or gives
// no document); and how an answer is shown in a report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "exports/xid_text_reader.h"
#include "exports/xid_tree_text.h"
#include "nesting_runs.h"
#include "platform/wide_string.h"
#include "text/conversions.h"
#include "text/replace_all.h"
#include "xid_fuzz_input.h"

namespace emrclient::fuzz {

// The text (its nesting runs expanded) and the value as GetXidData2 decodes them, the value's
// spaces removed.
struct DecodedXidInput {
    std::string bytes;
    WideString text;
    WideString value;
};

// Nothing when decoding throws: the export then fails before any reader runs.
inline std::optional<DecodedXidInput> DecodeXidInput(const std::uint8_t* data, std::size_t size) {
    const XidArguments arguments(data, size);
    DecodedXidInput input;
    try {
        input.bytes = ExpandNesting(arguments.xml.c_str());
        input.text = AnsiToWide(input.bytes.c_str());
        input.value = AnsiToWide(arguments.xid.c_str());
    } catch (...) {
        return std::nullopt;
    }
    ReplaceAll(input.value, u" ", u"");
    return input;
}

// The answer's UTF-16 units in hexadecimal (its first 64), or "none".
inline std::string DescribeAnswer(const std::optional<WideString>& answer) {
    if (!answer) {
        return "none";
    }
    std::string units;
    for (char16_t unit : answer->substr(0, 64)) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X ", static_cast<unsigned>(unit));
        units += hex;
    }
    return std::to_string(answer->size()) + " units: " + units;
}

inline std::optional<WideString> TreeAnswer(const WideString& text, const WideString& value) {
    try {
        return FindXidTextInTree(text, value);
    } catch (...) {
        return std::nullopt;
    }
}

// The one pass over text (the whole text or its pieces), and the tree over whole() where the
// pass leaves the text to it.
template <typename Text, typename Whole>
std::optional<WideString> OnePassAnswer(Text& text, const WideString& value, Whole&& whole) {
    try {
        XidReading reading = ReadXidTextOnePass(text, value);
        switch (reading.outcome) {
            case XidReading::Outcome::Text:
                return reading.text;
            case XidReading::Outcome::NoDocument:
                return std::nullopt;
            case XidReading::Outcome::NeedsTree:
                break;
        }
        return FindXidTextInTree(whole(), value);
    } catch (...) {
        return std::nullopt;
    }
}

}  // namespace emrclient::fuzz
