// SPDX-License-Identifier: Apache-2.0
#include "exports/plain_xid_reader.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/settings.h"
#include "text/nesting_rise.h"
#include "text/plain_xml_lexis.h"
#include "text/unicode.h"

namespace emrclient {

namespace {

// Attributes a tag may have before the scanner leaves it to the parser; their names are
// compared one by one.
constexpr std::size_t kMaxAttributes = 16;
// What Unit gives past the end of the text: no unit has that value.
constexpr int kEnd = -1;

using plain_xml::IsNameStart;
using plain_xml::IsSingleUnitChar;
using plain_xml::IsSpace;

constexpr std::array<bool, 128> NameAscii() {
    std::array<bool, 128> name{};
    for (int c = 0; c < 128; ++c) {
        name[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
                  (c >= '0' && c <= '9') || c == '.' || c == '-';
    }
    return name;
}
constexpr std::array<bool, 128> kNameAscii = NameAscii();
bool IsNameUnit(int unit) {
    return unit >= 0 && unit < 0x80 && kNameAscii[static_cast<std::size_t>(unit)];
}
// ASCII units of character data that stand for themselves: all of XML 1.0's but the ones
// that may start markup, a reference or "]]>", and carriage return, a line end.
constexpr std::array<bool, 128> PlainAscii() {
    std::array<bool, 128> plain{};
    for (int c = 0x20; c < 0x80; ++c) {
        plain[c] = c != '<' && c != '&' && c != ']';
    }
    plain['\t'] = true;
    plain['\n'] = true;
    return plain;
}
constexpr std::array<bool, 128> kPlainAscii = PlainAscii();

// ASCII units of an attribute value that stand for themselves (the quotes are told apart by
// the caller): all of XML 1.0's but '<', a reference and white space, which becomes a space.
constexpr std::array<bool, 128> PlainValueAscii() {
    std::array<bool, 128> plain{};
    for (int c = 0x20; c < 0x80; ++c) {
        plain[c] = c != '<' && c != '&';
    }
    return plain;
}
constexpr std::array<bool, 128> kPlainValueAscii = PlainValueAscii();

// A unit of character data that stands for itself as a character of its own.
bool IsPlainUnit(char16_t unit) {
    return unit < 0x80 ? kPlainAscii[unit] : (unit < 0xD800 || (unit >= 0xE000 && unit < 0xFFFE));
}
// The same in an attribute value.
bool IsPlainValueUnit(char16_t unit) {
    return unit < 0x80 ? kPlainValueAscii[unit]
                       : (unit < 0xD800 || (unit >= 0xE000 && unit < 0xFFFE));
}

#if defined(__SSE2__)
// Whether none of the 8 units at units may need a look of its own in character data: a control
// (tab and line feed too, which the caller takes one by one), '<', '&', ']', a surrogate,
// U+FFFE or U+FFFF. The units are compared as signed numbers offset by 0x8000, which orders
// them as unsigned ones.
bool PlainBlock(const char16_t* units) {
    const __m128i bias = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
    const __m128i biased = _mm_xor_si128(v, bias);
    const auto biasedBound = [](int bound) {
        return _mm_set1_epi16(static_cast<short>(bound ^ 0x8000));
    };
    __m128i flagged = _mm_cmplt_epi16(biased, biasedBound(0x20));
    flagged = _mm_or_si128(flagged, _mm_cmpeq_epi16(v, _mm_set1_epi16(u'<')));
    flagged = _mm_or_si128(flagged, _mm_cmpeq_epi16(v, _mm_set1_epi16(u'&')));
    flagged = _mm_or_si128(flagged, _mm_cmpeq_epi16(v, _mm_set1_epi16(u']')));
    const __m128i fromSurrogates =
        _mm_xor_si128(_mm_sub_epi16(v, _mm_set1_epi16(static_cast<short>(0xD800))), bias);
    flagged = _mm_or_si128(flagged, _mm_cmplt_epi16(fromSurrogates, biasedBound(0x800)));
    flagged = _mm_or_si128(flagged, _mm_cmpgt_epi16(biased, biasedBound(0xFFFD)));
    return _mm_movemask_epi8(flagged) == 0;
}
#endif

// Where the run of units from start on that stand for themselves in character data ends,
// end at most: most of a record's text between two tags.
std::size_t PlainRunEnd(const char16_t* units, std::size_t start, std::size_t end) {
    constexpr std::size_t kBlock = 8;
    std::size_t i = start;
    for (;;) {
#if defined(__SSE2__)
        while (end - i >= kBlock && PlainBlock(units + i)) {
            i += kBlock;
        }
#endif
        const std::size_t stop = std::min(end, i + kBlock);
        while (i < stop && IsPlainUnit(units[i])) {
            ++i;
        }
        if (i < stop || i == end) {
            return i;
        }
    }
}

// The whole decoded text.
class WholeUnits {
  public:
    explicit WholeUnits(std::u16string_view text) : text_(text) {}
    const char16_t* data() const { return text_.data(); }
    std::size_t size() const { return text_.size(); }
    bool More() { return false; }
    std::optional<std::size_t> RiseAfter(std::size_t units) const {
        return MaxNestingRise(text_.substr(std::min(units, text_.size())));
    }

  private:
    std::u16string_view text_;
};

// The units of a text decoded so far; the buffer may move as more is decoded.
class PieceUnits {
  public:
    explicit PieceUnits(AnsiTextInPieces& text) : text_(text) {}
    const char16_t* data() const { return text_.decoded().data(); }
    std::size_t size() const { return text_.decoded().size(); }
    bool More() { return text_.DecodeMore(); }
    std::optional<std::size_t> RiseAfter(std::size_t units) { return text_.RiseAfter(units); }

  private:
    AnsiTextInPieces& text_;
};

// Positions are offsets into the units, which stay valid as more units are decoded behind
// them; pointers are taken afresh after every Unit that may decode more.
template <typename Units>
class PlainXidRead {
  public:
    PlainXidRead(Units& units, const WideString& value) : units_(units), value_(value) {
        Refresh();
    }

    std::optional<WideString> Run() {
        if (!Declaration()) {
            return std::nullopt;
        }
        SkipSpace();
        if (Unit(0) != u'<' || !IsNameStart(Unit(1))) {
            return std::nullopt;
        }
        if (!Root()) {
            return std::nullopt;
        }
        if (!settled_) {
            // No match, or one later text could still undo: the whole text must be plain.
            SkipSpace();
            if (Unit(0) != kEnd) {
                return std::nullopt;
            }
        }
        return std::move(content_);
    }

  private:
    struct Span {
        std::size_t start;
        std::size_t length;
    };

    // ---- Units.
    void Refresh() {
        data_ = units_.data();
        size_ = units_.size();
    }
    // The unit ahead units past the position, decoding more when it lies beyond the decoded
    // ones; kEnd past the end of the text.
    int Unit(std::size_t ahead) {
        if (pos_ + ahead < size_) {
            return data_[pos_ + ahead];
        }
        return UnitAfterDecoding(ahead);
    }
    int UnitAfterDecoding(std::size_t ahead) {
        while (pos_ + ahead >= size_) {
            if (!units_.More()) {
                return kEnd;
            }
            Refresh();
        }
        return data_[pos_ + ahead];
    }
    bool Take(std::u16string_view literal) {
        for (std::size_t i = 0; i < literal.size(); ++i) {
            if (Unit(i) != literal[i]) {
                return false;
            }
        }
        pos_ += literal.size();
        return true;
    }
    // Past every unit from the position on that takes, decoding more as the run goes on.
    template <typename Takes>
    void SkipWhile(Takes takes) {
        for (;;) {
            while (pos_ < size_ && takes(data_[pos_])) {
                ++pos_;
            }
            if (pos_ < size_ || UnitAfterDecoding(0) == kEnd) {
                return;
            }
        }
    }
    bool SkipSpace() {
        const std::size_t start = pos_;
        SkipWhile([](char16_t unit) { return IsSpace(unit); });
        return pos_ != start;
    }
    std::u16string_view View(Span span) const {
        return std::u16string_view(data_ + span.start, span.length);
    }

    // ---- The prolog.
    // S? '=' S? and an opening quote, taken; the quote.
    bool EqualsAndQuote(int& quote) {
        SkipSpace();
        if (!Take(u"=")) {
            return false;
        }
        SkipSpace();
        quote = Unit(0);
        if (quote != u'"' && quote != u'\'') {
            return false;
        }
        ++pos_;
        return true;
    }
    // Eq then a quoted value of name units; its text.
    bool PseudoAttribute(std::u16string_view& value) {
        int quote = 0;
        if (!EqualsAndQuote(quote)) {
            return false;
        }
        const std::size_t start = pos_;
        while (IsNameUnit(Unit(0))) {
            ++pos_;
        }
        if (Unit(0) != quote) {
            return false;
        }
        value = View(Span{start, pos_ - start});
        ++pos_;
        return true;
    }
    // The scan's position as the shared lexis reads it (text/plain_xml_lexis.h).
    struct Cursor {
        PlainXidRead& scan;
        bool Take(std::u16string_view literal) { return scan.Take(literal); }
        int Peek() { return scan.Unit(0); }
        void Next() { ++scan.pos_; }
        bool SkipSpace() { return scan.SkipSpace(); }
        bool PseudoAttribute(std::u16string_view& value) { return scan.PseudoAttribute(value); }
    };
    // A declaration at the very start; none at all is fine too.
    bool Declaration() {
        Cursor cursor{*this};
        bool standalone = false;
        return plain_xml::ReadDeclaration(cursor, standalone);
    }

    // ---- Names and references.
    bool Name(Span& name) {
        if (!IsNameStart(Unit(0))) {
            return false;
        }
        const std::size_t start = pos_++;
        SkipWhile([](char16_t unit) { return IsNameUnit(unit); });
        name = Span{start, pos_ - start};
        return true;
    }

    // A reference at its '&', taken: the character's units (one or two), or false.
    bool Reference(char16_t units[2], std::size_t& count) {
        ++pos_;
        Cursor cursor{*this};
        return plain_xml::ReadReference(cursor, units, count);
    }

    // A unit at the position that is not plain: a surrogate pair, taken with its units put in
    // out when there is one; false for anything else.
    bool TakePair(WideString* out) {
        const int high = Unit(0);
        if (!unicode::IsHighSurrogate(static_cast<char32_t>(high)) ||
            !unicode::IsLowSurrogate(static_cast<char32_t>(Unit(1)))) {
            return false;
        }
        if (out != nullptr) {
            out->append(data_ + pos_, 2);
        }
        pos_ += 2;
        return true;
    }

    // ---- Elements.
    // The start tag after its '<'; false for anything the scanner does not take.
    bool StartTag() {
        Span name{};
        if (!Name(name)) {
            return false;
        }
        attributes_.clear();
        bool hasXid = false;
        bool empty = false;
        for (;;) {
            const bool spaced = SkipSpace();
            const int unit = Unit(0);
            if (unit == u'>') {
                ++pos_;
                break;
            }
            if (unit == u'/') {
                if (Unit(1) != u'>') {
                    return false;
                }
                pos_ += 2;
                empty = true;
                break;
            }
            Span attribute{};
            if (!spaced || attributes_.size() == kMaxAttributes || !Name(attribute) ||
                View(attribute) == u"xmlns" || Repeated(attribute)) {
                return false;
            }
            attributes_.push_back(attribute);
            const bool isXid = View(attribute) == u"xid";
            if (isXid) {
                xid_.clear();
                hasXid = true;
            }
            int quote = 0;
            if (!EqualsAndQuote(quote) || !AttributeValue(quote, isXid ? &xid_ : nullptr)) {
                return false;
            }
        }
        // As XmlBufferDocument's depth limit counts: every element when it opens.
        if (++depth_ > settings::kMaxElementDepth) {
            return false;
        }
        if (!found_ && matchDepth_ == 0 && value_ == (hasXid ? std::u16string_view(xid_) : u"")) {
            matchDepth_ = depth_;
        }
        if (empty) {
            return CloseElement();
        }
        open_.push_back(name);
        return true;
    }

    bool Repeated(Span attribute) const {
        for (const Span& earlier : attributes_) {
            if (View(earlier) == View(attribute)) {
                return true;
            }
        }
        return false;
    }

    // The value after its opening quote, to the closing one, taken; normalised into out when
    // given: literal white space becomes a space, a reference its character.
    bool AttributeValue(int quote, WideString* out) {
        for (;;) {
            const std::size_t run = pos_;
            while (pos_ < size_ && data_[pos_] != quote && IsPlainValueUnit(data_[pos_])) {
                ++pos_;
            }
            if (out != nullptr) {
                out->append(data_ + run, pos_ - run);
            }
            const int unit = Unit(0);
            if (unit == quote) {
                ++pos_;
                return true;
            }
            if (unit == kEnd || unit == u'<') {
                return false;
            }
            if (unit == u'&') {
                char16_t units[2];
                std::size_t count = 0;
                if (!Reference(units, count)) {
                    return false;
                }
                if (out != nullptr) {
                    out->append(units, count);
                }
            } else if (IsSpace(unit)) {
                ++pos_;
                if (unit == u'\r' && Unit(0) == u'\n') {
                    ++pos_;
                }
                if (out != nullptr) {
                    out->push_back(u' ');
                }
            } else if (IsSingleUnitChar(static_cast<char32_t>(unit))) {
                if (out != nullptr) {
                    out->push_back(static_cast<char16_t>(unit));
                }
                ++pos_;
            } else if (!TakePair(out)) {
                return false;
            }
        }
    }

    // Character data up to the next '<' (not taken), gathered while a match is open; false
    // for an error, for what the scanner does not take, or for the end of the text.
    bool CharacterData() {
        for (;;) {
            WideString* const out = matchDepth_ != 0 ? &content_ : nullptr;
            const std::size_t run = pos_;
            const std::size_t i = PlainRunEnd(data_, pos_, size_);
            if (out != nullptr) {
                out->append(data_ + run, i - run);
            }
            pos_ = i;
            const int unit = Unit(0);
            if (unit == u'<') {
                return true;
            }
            if (unit == kEnd) {
                return false;
            }
            if (IsPlainUnit(static_cast<char16_t>(unit))) {
                // Decoded just now: the run goes on.
                continue;
            }
            if (unit == u'&') {
                char16_t units[2];
                std::size_t count = 0;
                if (!Reference(units, count)) {
                    return false;
                }
                if (out != nullptr) {
                    out->append(units, count);
                }
            } else if (unit == u']') {
                // "]]>" ends no CDATA here: the parse fails on it.
                if (Unit(1) == u']' && Unit(2) == u'>') {
                    return false;
                }
                ++pos_;
                if (out != nullptr) {
                    out->push_back(u']');
                }
            } else if (unit == u'\r') {
                ++pos_;
                if (Unit(0) == u'\n') {
                    ++pos_;
                }
                if (out != nullptr) {
                    out->push_back(u'\n');
                }
            } else if (unit >= 0x80 && !TakePair(out)) {
                return false;
            } else if (unit < 0x80) {
                // A control character XML 1.0 forbids.
                return false;
            }
        }
    }

    // The root element from its '<' to the end of its end tag, or to the end of the match
    // once nothing later can change the answer.
    bool Root() {
        ++pos_;
        if (!StartTag()) {
            return false;
        }
        while (!open_.empty() && !settled_) {
            if (!CharacterData()) {
                return false;
            }
            // At '<'.
            const int next = Unit(1);
            if (next == u'/') {
                pos_ += 2;
                if (!EndTag()) {
                    return false;
                }
            } else {
                ++pos_;
                if (!StartTag()) {
                    return false;
                }
            }
        }
        return true;
    }

    bool EndTag() {
        Span name{};
        if (!Name(name) || View(name) != View(open_.back())) {
            return false;
        }
        SkipSpace();
        if (!Take(u">")) {
            return false;
        }
        open_.pop_back();
        return CloseElement();
    }

    // The element at depth_ is complete, its tag taken.
    bool CloseElement() {
        const bool matchEnds = matchDepth_ != 0 && depth_ == matchDepth_;
        --depth_;
        if (!matchEnds) {
            return true;
        }
        matchDepth_ = 0;
        found_ = true;
        // Whether a later start tag could take the parse past the depth limit, which would
        // leave no document whatever came before: as the one-pass reader judges it, one level
        // added for a scan that would start at the end tag itself. When it could, the scan
        // reads on to the end, which must be plain as well.
        const std::optional<std::size_t> rise = units_.RiseAfter(pos_);
        settled_ = rise && depth_ + *rise + 1 <= settings::kMaxElementDepth;
        return true;
    }

    Units& units_;
    const WideString& value_;
    const char16_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    std::vector<Span> open_;
    std::vector<Span> attributes_;
    // The normalised value of the tag's xid attribute.
    WideString xid_;
    unsigned depth_ = 0;
    // The depth of the matching element while it is open; 0 when none is.
    unsigned matchDepth_ = 0;
    bool found_ = false;
    // The match is complete and nothing later can change the answer.
    bool settled_ = false;
    WideString content_;
};

template <typename Units>
std::optional<WideString> Read(Units& units, const WideString& value) {
    return PlainXidRead<Units>(units, value).Run();
}

}  // namespace

std::optional<WideString> ReadPlainXidText(std::u16string_view text, const WideString& value) {
    WholeUnits units(text);
    return Read(units, value);
}

std::optional<WideString> ReadPlainXidText(AnsiTextInPieces& text, const WideString& value) {
    PieceUnits units(text);
    return Read(units, value);
}

}  // namespace emrclient
