#include "text/plain_xml_scanner.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace emrclient {

namespace {

// Units of character data handed on at a time: the scratch stays in the cache however long
// the text, and a handler that appends grows its string in few steps.
constexpr std::size_t kTextUnits = 4096;

// Digits a character reference may have here; more (leading zeros) is left to the parser.
constexpr std::size_t kMaxReferenceDigits = 7;

constexpr std::string_view kXmlnsPrefix = "xmlns";
// The namespace names no prefix may be bound to.
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
constexpr std::string_view kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

bool IsSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsNameStart(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsNameChar(unsigned char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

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

// XML 1.0's Char, less the C1 controls (left to the parser, as their bytes are).
bool IsTakenCharacter(char32_t c) {
    if (c < 0x20) {
        return c == '\t' || c == '\n' || c == '\r';
    }
    if (c >= 0x7F && c <= 0x9F) {
        return false;
    }
    return c < 0xD800 || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool StartsWithXml(std::string_view name) {
    return name.size() >= 3 && (name[0] | 0x20) == 'x' && (name[1] | 0x20) == 'm' &&
           (name[2] | 0x20) == 'l';
}

std::string_view View(const unsigned char* from, const unsigned char* to) {
    return std::string_view(reinterpret_cast<const char*>(from),
                            static_cast<std::size_t>(to - from));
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

bool PlainXmlScanner::ReadName(Name& name) {
    const unsigned char* const start = p_;
    const unsigned char* colon = nullptr;
    if (p_ == end_ || !IsNameStart(*p_)) {
        return false;
    }
    while (++p_ != end_ && (IsNameChar(*p_) || *p_ == ':')) {
        if (*p_ == ':') {
            if (colon != nullptr || p_ + 1 == end_ || !IsNameStart(p_[1])) {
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
        SkipSpace();
        if (p_ == end_ || *p_ != '=') {
            return false;
        }
        ++p_;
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
    SkipSpace();
    if (p_ == end_ || *p_ != '>') {
        return false;
    }
    ++p_;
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
            if (Reference() == 0) {
                return false;
            }
        } else if (c >= 0x80) {
            if (MultiByte() == 0) {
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
            if (value.empty() || StartsWithXml(name.local)) {
                return false;
            }
            bindings_.push_back(Binding{name.local});
        }
    } else if (StartsWithXml(name.prefix)) {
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
// text ends first.
bool PlainXmlScanner::Content() {
    while (p_ != end_) {
        const unsigned char* const run = p_;
        while (p_ != end_ && kPlainText[*p_]) {
            ++p_;
        }
        for (const unsigned char* c = run; c != p_;) {
            if (textUnits_ == text_.size()) {
                Flush();
            }
            const std::size_t count =
                std::min(static_cast<std::size_t>(p_ - c), text_.size() - textUnits_);
            char16_t* const out = text_.data() + textUnits_;
            for (std::size_t i = 0; i < count; ++i) {
                out[i] = c[i];
            }
            textUnits_ += count;
            c += count;
        }
        if (p_ == end_) {
            return false;
        }
        char32_t character = 0;
        switch (*p_) {
            case '<':
                return true;
            case '&':
                character = Reference();
                break;
            case ']':
                if (end_ - p_ >= 3 && p_[1] == ']' && p_[2] == '>') {
                    return false;
                }
                character = *p_++;
                break;
            case '\r':
                character = '\n';
                if (++p_ != end_ && *p_ == '\n') {
                    ++p_;
                }
                break;
            default:
                character = *p_ >= 0x80 ? MultiByte() : 0;
                break;
        }
        if (character == 0) {
            return false;
        }
        Put(character);
    }
    return false;
}

char32_t PlainXmlScanner::Reference() {
    const unsigned char* at = p_ + 1;
    const unsigned char* semicolon = at;
    while (semicolon != end_ && *semicolon != ';' &&
           static_cast<std::size_t>(semicolon - at) <= 2 + kMaxReferenceDigits) {
        ++semicolon;
    }
    if (semicolon == end_ || *semicolon != ';') {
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
    p_ = semicolon + 1;
    return character;
}

// Well-formed UTF-8 only: no overlong form, no surrogate, nothing past U+10FFFF.
char32_t PlainXmlScanner::MultiByte() {
    const unsigned char lead = *p_;
    std::size_t length = 0;
    char32_t character = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        character = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        character = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        character = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(end_ - p_) < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char trail = p_[i];
        if (trail < (i == 1 ? low : 0x80) || trail > (i == 1 ? high : 0xBF)) {
            return 0;
        }
        character = (character << 6) | (trail & 0x3F);
    }
    if (!IsTakenCharacter(character)) {
        return 0;
    }
    p_ += length;
    return character;
}

void PlainXmlScanner::Put(char32_t character) {
    if (text_.size() - textUnits_ < 2) {
        Flush();
    }
    if (character < 0x10000) {
        text_[textUnits_++] = static_cast<char16_t>(character);
    } else {
        character -= 0x10000;
        text_[textUnits_++] = static_cast<char16_t>(0xD800 + (character >> 10));
        text_[textUnits_++] = static_cast<char16_t>(0xDC00 + (character & 0x3FF));
    }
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
