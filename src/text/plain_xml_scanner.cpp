// SPDX-License-Identifier: Apache-2.0
#include "text/plain_xml_scanner.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "text/unicode.h"

namespace emrclient {

namespace {

// Units of character data handed on at a time: the scratch stays in the cache however long
// the text, and a handler that appends grows its string in few steps.
constexpr std::size_t kTextUnits = 4096;

// Digits a character reference may have here; more (leading zeros) is left to the parser.
constexpr std::size_t kMaxReferenceDigits = 7;

// Attributes of one start tag, and namespace bindings in force, that the scanner compares one
// by one; a text with more is left to the parser, whose checks are hashed. Replies carry a
// handful of each, and the bounds keep the scanner's cost linear in whatever a server sends.
constexpr std::size_t kMaxAttributes = 32;
constexpr std::size_t kMaxBindings = 32;

constexpr std::string_view kXmlnsPrefix = "xmlns";
// The namespace names no prefix may be bound to.
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

bool IsSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

using unicode::IsAsciiNameChar;
using unicode::IsAsciiNameStart;

// Bytes of character data that stand for themselves: printable ASCII but the three that may
// start markup, a reference or "]]>", and tab and line feed. Carriage return is a line end;
// other controls and DEL are left to the parser, as is everything from 0x80 on except
// well-formed UTF-8 (MultiByte).
constexpr std::array<bool, 256> PlainTextBytes() {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x7F; ++c) {
        plain[c] = c != '<' && c != '&' && c != ']';
    }
    plain['\t'] = true;
    plain['\n'] = true;
    return plain;
}
constexpr std::array<bool, 256> kPlainText = PlainTextBytes();

// XML 1.0's Char, less DEL and the C1 controls (left to the parser, as their bytes are).
bool IsTakenCharacter(char32_t c) {
    return unicode::IsXmlChar(c) && !(c >= 0x7F && c <= 0x9F);
}

bool StartsWithXml(std::string_view name) {
    return name.size() >= 3 && (name[0] | 0x20) == 'x' && (name[1] | 0x20) == 'm' &&
           (name[2] | 0x20) == 'l';
}

std::string_view View(const unsigned char* from, const unsigned char* to) {
    return std::string_view(reinterpret_cast<const char*>(from),
                            static_cast<std::size_t>(to - from));
}

// The character a reference at p stands for, p moved past it; 0 (p unmoved) when it is none
// the scanner takes.
char32_t Reference(const unsigned char*& p, const unsigned char* end) {
    const unsigned char* const at = p + 1;
    const unsigned char* semicolon = at;
    while (semicolon != end && *semicolon != ';' &&
           static_cast<std::size_t>(semicolon - at) <= 2 + kMaxReferenceDigits) {
        ++semicolon;
    }
    if (semicolon == end || *semicolon != ';') {
        return 0;
    }
    const std::string_view name = View(at, semicolon);
    char32_t character = 0;
    if (name == "lt") {
        character = '<';
    } else if (name == "gt") {
        character = '>';
    } else if (name == "amp") {
        character = '&';
    } else if (name == "apos") {
        character = '\'';
    } else if (name == "quot") {
        character = '"';
    } else if (name.size() >= 2 && name[0] == '#') {
        const bool hex = name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty() || digits.size() > kMaxReferenceDigits) {
            return 0;
        }
        for (const char d : digits) {
            unsigned value = 0;
            if (d >= '0' && d <= '9') {
                value = static_cast<unsigned>(d - '0');
            } else if (hex && (d | 0x20) >= 'a' && (d | 0x20) <= 'f') {
                value = static_cast<unsigned>((d | 0x20) - 'a' + 10);
            } else {
                return 0;
            }
            character = character * (hex ? 16 : 10) + value;
        }
        if (!IsTakenCharacter(character)) {
            return 0;
        }
    } else {
        return 0;
    }
    p = semicolon + 1;
    return character;
}

// The character the UTF-8 sequence at p encodes, p moved past it; 0 (p unmoved) when the
// scanner does not take it. Well-formed UTF-8 only: no overlong form, no surrogate, nothing
// past U+10FFFF.
char32_t MultiByte(const unsigned char*& p, const unsigned char* end) {
    char32_t character = 0;
    const std::size_t length =
        unicode::DecodeUtf8MultiByte(p, static_cast<std::size_t>(end - p), character);
    if (length == 0 || !IsTakenCharacter(character)) {
        return 0;
    }
    p += length;
    return character;
}

}  // namespace

bool PlainXmlScanner::Scan(std::string_view text, PlainXmlEvents& events) {
    p_ = reinterpret_cast<const unsigned char*>(text.data());
    end_ = p_ + text.size();
    events_ = &events;
    open_.clear();
    bindings_.clear();
    text_.resize(kTextUnits);
    textUnits_ = 0;
    if (p_ == end_ || *p_ != '<' || !StartTag()) {
        return false;
    }
    while (!open_.empty()) {
        if (!Content() || end_ - p_ < 2) {
            return false;
        }
        const unsigned char next = p_[1];
        if (next == '!' || next == '?') {
            return false;
        }
        if (!(next == '/' ? EndTag() : StartTag())) {
            return false;
        }
    }
    SkipSpace();
    return p_ == end_;
}

std::size_t PlainXmlScanner::heldBytes() const {
    return open_.capacity() * sizeof(Open) + bindings_.capacity() * sizeof(Binding) +
           attributes_.capacity() * sizeof(Attribute) + text_.capacity() * sizeof(char16_t) +
           name_.capacity() * sizeof(char16_t);
}

void PlainXmlScanner::SkipSpace() {
    while (p_ != end_ && IsSpace(*p_)) {
        ++p_;
    }
}

bool PlainXmlScanner::SpaceThen(unsigned char c) {
    SkipSpace();
    if (p_ == end_ || *p_ != c) {
        return false;
    }
    ++p_;
    return true;
}

bool PlainXmlScanner::ReadName(Name& name) {
    const unsigned char* const start = p_;
    const unsigned char* colon = nullptr;
    if (p_ == end_ || !IsAsciiNameStart(*p_)) {
        return false;
    }
    while (++p_ != end_ && (IsAsciiNameChar(*p_) || *p_ == ':')) {
        if (*p_ == ':') {
            if (colon != nullptr || p_ + 1 == end_ || !IsAsciiNameStart(p_[1])) {
                return false;
            }
            colon = p_;
        }
    }
    name.qualified = View(start, p_);
    name.prefix = colon == nullptr ? std::string_view() : View(start, colon);
    name.local = colon == nullptr ? name.qualified : View(colon + 1, p_);
    return true;
}

// p_ is at '<' of a start tag.
bool PlainXmlScanner::StartTag() {
    ++p_;
    Name element;
    if (!ReadName(element)) {
        return false;
    }
    const std::size_t outerBindings = bindings_.size();
    attributes_.clear();
    bool empty = false;
    for (;;) {
        const unsigned char* const beforeSpace = p_;
        SkipSpace();
        if (p_ == end_) {
            return false;
        }
        if (*p_ == '>' || *p_ == '/') {
            empty = *p_ == '/';
            if (empty && (end_ - p_ < 2 || p_[1] != '>')) {
                return false;
            }
            p_ += empty ? 2 : 1;
            break;
        }
        Name attribute;
        std::string_view value;
        bool hasReference = false;
        if (p_ == beforeSpace || !ReadName(attribute)) {
            return false;
        }
        if (!SpaceThen('=')) {
            return false;
        }
        SkipSpace();
        if (!ReadAttributeValue(value, hasReference) ||
            !NoteAttribute(attribute, value, hasReference)) {
            return false;
        }
    }
    if (!element.prefix.empty() && (StartsWithXml(element.prefix) || !Bound(element.prefix))) {
        return false;
    }
    if (!AttributesResolve()) {
        return false;
    }
    Flush();
    events_->StartElement(Wide(element.qualified));
    if (empty) {
        bindings_.resize(outerBindings);
        events_->EndElement();
    } else {
        open_.push_back(Open{element.qualified, outerBindings});
    }
    return true;
}

// p_ is at "</".
bool PlainXmlScanner::EndTag() {
    p_ += 2;
    Name name;
    if (!ReadName(name) || name.qualified != open_.back().qualifiedName) {
        return false;
    }
    if (!SpaceThen('>')) {
        return false;
    }
    Flush();
    bindings_.resize(open_.back().outerBindings);
    open_.pop_back();
    events_->EndElement();
    return true;
}

// p_ is at the opening quote.
bool PlainXmlScanner::ReadAttributeValue(std::string_view& value, bool& hasReference) {
    if (p_ == end_ || (*p_ != '"' && *p_ != '\'')) {
        return false;
    }
    const unsigned char quote = *p_++;
    const unsigned char* const start = p_;
    while (p_ != end_ && *p_ != quote) {
        const unsigned char c = *p_;
        if (c == '<') {
            return false;
        }
        if (c == '&') {
            hasReference = true;
            if (Reference(p_, end_) == 0) {
                return false;
            }
        } else if (c >= 0x80) {
            if (MultiByte(p_, end_) == 0) {
                return false;
            }
        } else if (c == 0x7F || (c < 0x20 && !IsSpace(c))) {
            return false;
        } else {
            ++p_;
        }
    }
    if (p_ == end_) {
        return false;
    }
    value = View(start, p_);
    ++p_;
    return true;
}

// Namespace declarations take effect for the element they sit on; anything a namespace-aware
// parser could object to is left to it: a declaration whose value holds a reference or names
// a reserved namespace, a prefix declared empty, the reserved prefixes, a repeated name, and
// two prefixed attributes of one local name (they could be one expanded name).
bool PlainXmlScanner::NoteAttribute(const Name& name, std::string_view value, bool hasReference) {
    const bool declaresDefault = name.qualified == kXmlnsPrefix;
    const bool declaresPrefix = name.prefix == kXmlnsPrefix;
    if (declaresDefault || declaresPrefix) {
        if (hasReference || value == kXmlNamespace || value == kXmlnsNamespace) {
            return false;
        }
        if (declaresPrefix) {
            if (value.empty() || StartsWithXml(name.local) || bindings_.size() == kMaxBindings) {
                return false;
            }
            bindings_.push_back(Binding{name.local});
        }
    } else if (StartsWithXml(name.prefix)) {
        return false;
    }
    if (attributes_.size() == kMaxAttributes) {
        return false;
    }
    for (const Attribute& before : attributes_) {
        if (before.qualifiedName == name.qualified ||
            (!name.prefix.empty() && !before.prefix.empty() && before.localName == name.local)) {
            return false;
        }
    }
    attributes_.push_back(Attribute{name.qualified, name.prefix, name.local});
    return true;
}

bool PlainXmlScanner::AttributesResolve() const {
    for (const Attribute& attribute : attributes_) {
        if (!attribute.prefix.empty() && attribute.prefix != kXmlnsPrefix &&
            !Bound(attribute.prefix)) {
            return false;
        }
    }
    return true;
}

bool PlainXmlScanner::Bound(std::string_view prefix) const {
    for (auto binding = bindings_.rbegin(); binding != bindings_.rend(); ++binding) {
        if (binding->prefix == prefix) {
            return true;
        }
    }
    return false;
}

// Character data up to the next '<', handed on; false when the scanner gives up on it or the
// text ends first. The text is written into text_ as it is read, which is flushed whenever it
// has less room left than one character takes.
bool PlainXmlScanner::Content() {
    const unsigned char* p = p_;
    const unsigned char* const end = end_;
    char16_t* out = text_.data() + textUnits_;
    char16_t* const outEnd = text_.data() + text_.size() - 1;
    bool taken = false;
    for (;;) {
        if (out >= outEnd) {
            textUnits_ = static_cast<std::size_t>(out - text_.data());
            Flush();
            out = text_.data();
        }
        const std::size_t room =
            std::min(static_cast<std::size_t>(end - p), static_cast<std::size_t>(outEnd - out));
        const unsigned char* const stop = p + room;
        while (p != stop) {
            const unsigned char c = *p;
            if (kPlainText[c]) {
                *out++ = c;
                ++p;
            } else if (c >= 0xE1 && c <= 0xEF && c != 0xED && stop - p >= 3 &&
                       (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80 &&
                       !(c == 0xEF && p[1] == 0xBF && p[2] >= 0xBE)) {
                // U+1000 to U+FFFD but the surrogates (most of CJK, its punctuation and full
                // forms): every such character is taken.
                *out++ = static_cast<char16_t>(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) |
                                               (p[2] & 0x3F));
                p += 3;
            } else {
                break;
            }
        }
        if (p == end) {
            break;
        }
        if (p == stop) {
            continue;
        }
        char32_t character = 0;
        const unsigned char c = *p;
        if (c == '<') {
            taken = true;
            break;
        }
        if (c >= 0x80) {
            character = MultiByte(p, end);
        } else if (c == '&') {
            character = Reference(p, end);
        } else if (c == ']') {
            if (end - p >= 3 && p[1] == ']' && p[2] == '>') {
                break;
            }
            character = *p++;
        } else if (c == '\r') {
            character = '\n';
            p += end - p >= 2 && p[1] == '\n' ? 2 : 1;
        }
        if (character == 0) {
            break;
        }
        unicode::PutUtf16(character, out);
    }
    p_ = p;
    textUnits_ = static_cast<std::size_t>(out - text_.data());
    return taken;
}

void PlainXmlScanner::Flush() {
    if (textUnits_ != 0) {
        events_->Characters(std::u16string_view(text_.data(), textUnits_));
        textUnits_ = 0;
    }
}

std::u16string_view PlainXmlScanner::Wide(std::string_view ascii) {
    name_.assign(ascii.begin(), ascii.end());
    return name_;
}

}  // namespace emrclient
