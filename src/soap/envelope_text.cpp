// SPDX-License-Identifier: Apache-2.0
#include "soap/envelope_text.h"

#include <cstddef>
#include <string_view>

#include "text/unicode.h"

namespace emrclient {

namespace {

// What the DOM serializer writes around the method element. Its declaration carries the
// encoding as it was named and standalone="no", and it lists an element's attributes in the
// order of its attribute map, which for these three names is the reverse of the order they
// are set in. The differential tests hold these bytes to the serializer's.
constexpr std::string_view kEnvelopeStart =
    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\" ?>"
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\""
    " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soap:Body>";
constexpr std::string_view kEnvelopeEnd = "</soap:Body></soap:Envelope>";

// The serializer escapes character data and attribute values with different sets: text keeps
// '"', tab and LF as they are and escapes '>'; an attribute value keeps '>' and writes '"',
// tab and LF as references. Both write CR as a reference, so that it survives the parser's
// line-end normalisation.
enum class Escapes { kText, kAttribute };

using unicode::IsAsciiNameChar;
using unicode::IsAsciiNameStart;

// UTF-16 units known to be ASCII, as their bytes. (std::string's append of a char16_t range
// builds a temporary string first.)
void AppendAscii(const char16_t* first, const char16_t* last, std::string& out) {
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(last - first));
    char* next = &out[at];
    while (first != last) {
        *next++ = static_cast<char>(*first++);
    }
}

void AppendAscii(const WideString& text, std::string& out) {
    AppendAscii(text.data(), text.data() + text.size(), out);
}

// A name the DOM accepts and the serializer writes as it is, in ASCII, so as its UTF-8.
bool AppendName(const WideString& name, std::string& out) {
    if (name.empty() || !IsAsciiNameStart(name[0])) {
        return false;
    }
    for (char16_t c : name) {
        if (!IsAsciiNameChar(c)) {
            return false;
        }
    }
    AppendAscii(name, out);
    return true;
}

// The reference the serializer writes for a markup or white-space character, or nothing for
// a character it writes as it is.
std::string_view EscapeOf(char16_t c, Escapes escapes) {
    switch (c) {
        case u'&':
            return "&amp;";
        case u'<':
            return "&lt;";
        case u'\r':
            return "&#xD;";
        case u'>':
            return escapes == Escapes::kText ? "&gt;" : std::string_view();
        case u'"':
            return escapes == Escapes::kAttribute ? "&quot;" : std::string_view();
        case u'\n':
            return escapes == Escapes::kAttribute ? "&#xA;" : std::string_view();
        case u'\t':
            return escapes == Escapes::kAttribute ? "&#x9;" : std::string_view();
        default:
            return std::string_view();
    }
}

bool IsPlainAscii(char16_t c) {
    return (c >= 0x20 && c < 0x7F) || c == u'\t' || c == u'\n' || c == u'\r';
}

// U+00A0 to U+FFFD outside the surrogates; C1 controls, U+FFFE and U+FFFF are left to the DOM.
bool IsPlainBmp(char16_t c) {
    return c >= 0xA0 && (c < 0xD800 || c > 0xDFFF) && c < 0xFFFE;
}

// The text escaped and in UTF-8; false at the first character outside the plain set. Runs of
// ASCII that need no reference are copied in one step.
bool AppendEscaped(const WideString& text, Escapes escapes, std::string& out) {
    const std::size_t size = text.size();
    std::size_t run = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char16_t c = text[i];
        if (IsPlainAscii(c) && EscapeOf(c, escapes).empty()) {
            continue;
        }
        AppendAscii(text.data() + run, text.data() + i, out);
        run = i + 1;
        if (IsPlainAscii(c)) {
            out.append(EscapeOf(c, escapes));
        } else if (IsPlainBmp(c)) {
            unicode::AppendUtf8MultiByte(c, out);
        } else if (unicode::IsHighSurrogate(c) && i + 1 < size &&
                   unicode::IsLowSurrogate(text[i + 1])) {
            unicode::AppendUtf8MultiByte(unicode::FromSurrogates(c, text[i + 1]), out);
            ++i;
            run = i + 1;
        } else {
            return false;
        }
    }
    AppendAscii(text.data() + run, text.data() + size, out);
    return true;
}

}  // namespace

bool AppendEnvelopeText(const WideString& method, const WideString& methodNamespace,
                        const ParamMap& params, std::string& body) {
    body.append(kEnvelopeStart);
    body.push_back('<');
    if (!AppendName(method, body)) {
        return false;
    }
    body.append(" xmlns=\"");
    if (!AppendEscaped(methodNamespace, Escapes::kAttribute, body)) {
        return false;
    }
    // An element without children is written as an empty-element tag; a parameter always has
    // its text node, an empty one for an empty value, so it gets a start and an end tag.
    if (params.empty()) {
        body.append("\"/>");
    } else {
        body.append("\">");
        for (const auto& [name, value] : params) {
            body.push_back('<');
            if (!AppendName(name, body)) {
                return false;
            }
            body.push_back('>');
            if (!AppendEscaped(value, Escapes::kText, body)) {
                return false;
            }
            body.append("</");
            AppendAscii(name, body);
            body.push_back('>');
        }
        body.append("</");
        AppendAscii(method, body);
        body.push_back('>');
    }
    body.append(kEnvelopeEnd);
    return true;
}

}  // namespace emrclient
