// SPDX-License-Identifier: Apache-2.0
#include "text/json_writer.h"

#include <cmath>
#include <cstdio>

#include "text/unicode.h"

namespace emrclient {

namespace {

// Stands in for what has no code point of its own: an unpaired surrogate in String, a malformed
// sequence in Bytes.
constexpr char32_t kReplacement = 0xFFFD;

// RFC 8259: '"', '\' and the control characters U+0000 to U+001F must be escaped; DEL is
// escaped too, so no control byte reaches a terminal that shows the log.
bool NeedsEscape(char32_t c) {
    return c < 0x20 || c == '"' || c == '\\' || c == 0x7F;
}

// The length of the UTF-8 sequence at bytes[at] and its code point; 0 when it is no
// well-formed sequence.
std::size_t DecodeUtf8(std::string_view bytes, std::size_t at, char32_t& codePoint) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    return unicode::DecodeUtf8MultiByte(reinterpret_cast<const unsigned char*>(bytes.data()) + at,
                                        bytes.size() - at, codePoint);
}

}  // namespace

// Called before each key and value. One flag is enough at any depth: opening a container or
// writing a key clears it, and a finished value or a closed container sets it. For {"a":1,"b":2},
// the 1 leaves it set, so the key "b" writes the comma, then clears it so that 2 follows its colon
// directly.
void JsonWriter::BeforeValue() {
    if (needsComma_) {
        text_ += ',';
    }
    needsComma_ = true;
}

void JsonWriter::BeginObject() {
    BeforeValue();
    text_ += '{';
    needsComma_ = false;
}

void JsonWriter::EndObject() {
    text_ += '}';
    // The closed object is itself a value of whatever encloses it, so a sibling needs a comma even
    // when the object was empty.
    needsComma_ = true;
}

void JsonWriter::BeginArray() {
    BeforeValue();
    text_ += '[';
    needsComma_ = false;
}

void JsonWriter::EndArray() {
    text_ += ']';
    needsComma_ = true;
}

// The name is not escaped: a quote, backslash or control character in it would break the JSON. A
// value has to follow.
void JsonWriter::Key(std::string_view name) {
    BeforeValue();
    text_ += '"';
    text_ += name;
    text_ += "\":";
    needsComma_ = false;
}

void JsonWriter::AppendCodePoint(char32_t c) {
    if (NeedsEscape(c)) {
        static const char kHex[] = "0123456789abcdef";
        text_ += '\\';
        switch (c) {
            case '"':
                text_ += '"';
                return;
            case '\\':
                text_ += '\\';
                return;
            case '\n':
                text_ += 'n';
                return;
            case '\r':
                text_ += 'r';
                return;
            case '\t':
                text_ += 't';
                return;
            default:
                text_ += "u00";
                text_ += kHex[(c >> 4) & 0xF];
                text_ += kHex[c & 0xF];
                return;
        }
    }
    if (c < 0x80) {
        text_ += static_cast<char>(c);
    } else if (c < 0x800) {
        text_ += static_cast<char>(0xC0 | (c >> 6));
        text_ += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: U+75C5 gives E7 97 85.
        text_ += static_cast<char>(0xE0 | (c >> 12));
        text_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text_ += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text_ += static_cast<char>(0xF0 | (c >> 18));
        text_ += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text_ += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void JsonWriter::String(std::u16string_view text) {
    BeforeValue();
    text_ += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Joins the pair and steps over its low half: D83D DE00 gives 0x10000 + 0xF400 + 0x200
            // = U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // Only this unit is replaced; the one after it is read afresh in the next round.
            c = kReplacement;
        }
        AppendCodePoint(c);
    }
    text_ += '"';
}

void JsonWriter::Bytes(std::string_view bytes) {
    BeforeValue();
    text_ += '"';
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t c = 0;
        const std::size_t length = DecodeUtf8(bytes, i, c);
        AppendCodePoint(length == 0 ? kReplacement : c);
        // A malformed sequence is skipped by one byte, so the loop still advances and a valid
        // character right after the bad byte is kept.
        i += length == 0 ? 1 : length;
    }
    text_ += '"';
}

void JsonWriter::Number(std::int64_t value) {
    BeforeValue();
    text_ += std::to_string(value);
}

void JsonWriter::UnsignedNumber(std::uint64_t value) {
    BeforeValue();
    text_ += std::to_string(value);
}

void JsonWriter::Milliseconds(double milliseconds) {
    BeforeValue();
    // JSON has no form for NaN or infinity, and a negative value would spoil the unsigned split
    // below; all are written as 0.000.
    if (!std::isfinite(milliseconds) || milliseconds < 0) {
        milliseconds = 0;
    }
    // Written from whole microseconds with integer formatting: a host's numeric locale with a
    // decimal comma cannot reach the line, as it would through "%.3f".
    const auto micros = static_cast<unsigned long long>(std::llround(milliseconds * 1000));
    char fraction[8];
    // The zero padding keeps the fraction's place value: 1.005 ms is 1005 microseconds, whose
    // remainder 5 must be written as "005", or the result would read 1.5.
    std::snprintf(fraction, sizeof fraction, "%03llu", micros % 1000);
    text_ += std::to_string(micros / 1000);
    text_ += '.';
    text_ += fraction;
}

void JsonWriter::Bool(bool value) {
    BeforeValue();
    text_ += value ? "true" : "false";
}

void JsonWriter::Null() {
    BeforeValue();
    text_ += "null";
}

// Only the comma is handled here; the text goes in unchecked, so it must be exactly one complete
// JSON value.
void JsonWriter::Raw(std::string_view json) {
    BeforeValue();
    text_ += json;
}

}  // namespace emrclient
