// SPDX-License-Identifier: Apache-2.0
#include "exports/plain_chart_writer.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "exports/marked_chart_text.h"
#include "platform/settings.h"
#include "text/plain_xml_lexis.h"

namespace emrclient {

namespace {

using chart_text::RunWriter;

// Attributes a tag may have before the scanner leaves it to the general parser; their names
// are compared one by one.
constexpr std::size_t kMaxAttributes = 16;

using plain_xml::IsNameStart;
using plain_xml::IsSingleUnitChar;
using plain_xml::IsSpace;

bool IsNameUnit(char16_t unit) {
    return IsNameStart(unit) || (unit >= u'0' && unit <= u'9') || unit == u'.' || unit == u'-';
}
bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// kWrites false: the same scan, writing nothing, for a caller that must know the scanner takes
// a text before anything is written.
template <bool kWrites>
class PlainChart {
  public:
    PlainChart(std::u16string_view text, Utf16Sink& sink, const chart_text::Form& form)
        : p_(text.data()), end_(text.data() + text.size()), out_(sink), form_(form) {}

    bool Write() {
        bool standalone = false;
        if (!Declaration(standalone)) {
            return false;
        }
        if (form_.wholeDocument) {
            PutDeclaration(standalone);
        }
        SkipSpace();
        if (!At(u'<') || p_ + 1 >= end_ || !IsNameStart(p_[1])) {
            return false;
        }
        if (!Root()) {
            return false;
        }
        SkipSpace();
        if (p_ != end_) {
            return false;
        }
        Flush();
        return true;
    }

  private:
    // ---- The prolog.
    bool At(char16_t unit) const { return p_ < end_ && *p_ == unit; }
    bool Take(std::u16string_view literal) {
        if (std::u16string_view(p_, std::size_t(end_ - p_)).substr(0, literal.size()) != literal) {
            return false;
        }
        p_ += literal.size();
        return true;
    }
    bool SkipSpace() {
        const char16_t* start = p_;
        while (p_ < end_ && IsSpace(*p_)) {
            ++p_;
        }
        return p_ != start;
    }
    // S? '=' S? and an opening quote, taken; the quote.
    bool EqualsAndQuote(char16_t& quote) {
        SkipSpace();
        if (!Take(u"=")) {
            return false;
        }
        SkipSpace();
        if (!At(u'"') && !At(u'\'')) {
            return false;
        }
        quote = *p_++;
        return true;
    }
    // Eq then a quoted value of name units; its text.
    bool PseudoAttribute(std::u16string_view& value) {
        char16_t quote = 0;
        if (!EqualsAndQuote(quote)) {
            return false;
        }
        const char16_t* start = p_;
        while (p_ < end_ && IsNameUnit(*p_)) {
            ++p_;
        }
        value = std::u16string_view(start, std::size_t(p_ - start));
        return Take(std::u16string_view(&quote, 1));
    }
    // The scan's position as the shared lexis reads it (text/plain_xml_lexis.h).
    struct Cursor {
        PlainChart& scan;
        bool Take(std::u16string_view literal) { return scan.Take(literal); }
        int Peek() const { return scan.p_ < scan.end_ ? *scan.p_ : -1; }
        void Next() { ++scan.p_; }
        bool SkipSpace() { return scan.SkipSpace(); }
        bool PseudoAttribute(std::u16string_view& value) { return scan.PseudoAttribute(value); }
    };
    bool Declaration(bool& standalone) {
        Cursor cursor{*this};
        return plain_xml::ReadDeclaration(cursor, standalone);
    }

    // ---- Names and references.
    bool Name(std::u16string_view& name) {
        if (p_ >= end_ || !IsNameStart(*p_)) {
            return false;
        }
        const char16_t* start = p_++;
        while (p_ < end_ && IsNameUnit(*p_)) {
            ++p_;
        }
        name = std::u16string_view(start, std::size_t(p_ - start));
        return true;
    }

    // A reference after its '&': the character's units (one or two), or false.
    bool Reference(char16_t units[2], std::size_t& count) {
        Cursor cursor{*this};
        return plain_xml::ReadReference(cursor, units, count);
    }

    // A surrogate pair at p_, taken; false for a lone surrogate.
    bool TakePair() {
        if (!IsHighSurrogate(*p_) || p_ + 1 >= end_ || !IsLowSurrogate(p_[1])) {
            return false;
        }
        p_ += 2;
        return true;
    }

    // ---- Elements.
    // The start tag after its '<'; false for anything the scanner does not take.
    bool StartTag(bool& empty) {
        std::u16string_view name;
        if (!Name(name)) {
            return false;
        }
        attributes_.clear();
        values_.clear();
        valueEnds_.clear();
        for (;;) {
            const bool spaced = SkipSpace();
            if (Take(u">")) {
                empty = false;
                break;
            }
            if (Take(u"/>")) {
                empty = true;
                break;
            }
            std::u16string_view attributeName;
            if (!spaced || attributes_.size() == kMaxAttributes || !Name(attributeName) ||
                attributeName == u"xmlns" || !AttributeValue(attributeName)) {
                return false;
            }
        }
        if constexpr (kWrites) {
            MendArenaViews();
        }
        Put(u'<');
        Put(chart_text::WrittenName(name, form_));
        PutAttributes(name, attributes_, form_.marked);
        if (empty) {
            Put(u"/>");
        } else {
            open_.push_back(name);
            tagOpen_ = true;
        }
        return true;
    }

    // Eq and the value of the attribute named name, normalised: literal white space becomes a
    // space, a reference its character.
    bool AttributeValue(std::u16string_view name) {
        for (const chart_text::Attribute& earlier : attributes_) {
            if (earlier.name == name) {
                return false;
            }
        }
        char16_t quote = 0;
        if (!EqualsAndQuote(quote)) {
            return false;
        }
        const char16_t* start = p_;
        // Plain values are taken where they lie; one that changes goes to the arena.
        bool inArena = false;
        const std::size_t arenaStart = values_.size();
        for (;;) {
            if (p_ >= end_) {
                return false;
            }
            const char16_t unit = *p_;
            if (unit == quote) {
                break;
            }
            if (unit == u'<') {
                return false;
            }
            const bool changes = unit == u'&' || unit == u'\t' || unit == u'\n' || unit == u'\r';
            if (changes && !inArena) {
                values_.append(start, std::size_t(p_ - start));
                inArena = true;
            }
            if (unit == u'&') {
                ++p_;
                char16_t units[2];
                std::size_t count = 0;
                if (!Reference(units, count)) {
                    return false;
                }
                values_.append(units, count);
            } else if (changes) {
                ++p_;
                if (unit == u'\r' && At(u'\n')) {
                    ++p_;
                }
                values_.push_back(u' ');
            } else if (IsSingleUnitChar(unit)) {
                if (inArena) {
                    values_.push_back(unit);
                }
                ++p_;
            } else {
                const char16_t* pair = p_;
                if (!TakePair()) {
                    return false;
                }
                if (inArena) {
                    values_.append(pair, 2);
                }
            }
        }
        const std::u16string_view value(start, std::size_t(p_ - start));
        ++p_;
        // An arena value's view is made once the tag is read, as the arena may still move.
        attributes_.push_back({name, inArena ? std::u16string_view() : value, false});
        valueEnds_.push_back(inArena ? std::pair{arenaStart, values_.size()}
                                     : std::pair{kNotInArena, std::size_t{0}});
        return true;
    }
    void MendArenaViews() {
        for (std::size_t i = 0; i < attributes_.size(); ++i) {
            const auto [start, end] = valueEnds_[i];
            if (start != kNotInArena) {
                attributes_[i].value = std::u16string_view(values_).substr(start, end - start);
            }
        }
    }

    // A node of the open element comes: its start tag is closed.
    void BeforeChild() {
        if (tagOpen_) {
            Put(u'>');
            tagOpen_ = false;
        }
    }

    // Character data up to the next '<' (not taken); false for an error or for what the
    // scanner does not take.
    bool CharacterData() {
        const char16_t* run = p_;
        const auto flush = [&] {
            if (p_ != run) {
                BeforeChild();
                Put(std::u16string_view(run, std::size_t(p_ - run)));
            }
        };
        while (p_ < end_) {
            const char16_t unit = *p_;
            if (unit > u'>' && unit != u']' && unit < 0xD800) {
                ++p_;
                continue;
            }
            if (unit == u'<') {
                break;
            }
            if (unit == u'&' || unit == u'>' || unit == u'\r') {
                flush();
                BeforeChild();
                ++p_;
                if (unit == u'&') {
                    char16_t units[2];
                    std::size_t count = 0;
                    if (!Reference(units, count)) {
                        return false;
                    }
                    PutText(std::u16string_view(units, count));
                } else if (unit == u'>') {
                    // "]]>" ends no CDATA here: the parse fails on it.
                    if (p_ - 3 >= run && p_[-2] == u']' && p_[-3] == u']') {
                        return false;
                    }
                    Put(u"&gt;");
                } else {
                    if (At(u'\n')) {
                        ++p_;
                    }
                    Put(u'\n');
                }
                run = p_;
            } else if (IsSingleUnitChar(unit)) {
                ++p_;
            } else if (!TakePair()) {
                return false;
            }
        }
        flush();
        return true;
    }

    // The root element from its '<' to the end of its end tag.
    bool Root() {
        ++p_;
        bool empty = false;
        if (!StartTag(empty)) {
            return false;
        }
        while (!open_.empty()) {
            if (!CharacterData() || p_ >= end_) {
                return false;
            }
            // At '<'.
            ++p_;
            if (At(u'/')) {
                ++p_;
                if (!EndTag()) {
                    return false;
                }
            } else {
                if (open_.size() >= settings::kMaxElementDepth) {
                    return false;
                }
                BeforeChild();
                if (!StartTag(empty)) {
                    return false;
                }
            }
        }
        return true;
    }

    bool EndTag() {
        std::u16string_view name;
        if (!Name(name) || name != open_.back()) {
            return false;
        }
        SkipSpace();
        if (!Take(u">")) {
            return false;
        }
        if (tagOpen_) {
            Put(u"/>");
            tagOpen_ = false;
        } else {
            Put(u"</");
            Put(chart_text::WrittenName(name, form_));
            Put(u'>');
        }
        open_.pop_back();
        return true;
    }

    // ---- Output, none when the scan writes nothing.
    void Put(std::u16string_view units) {
        if constexpr (kWrites) {
            out_.Put(units);
        }
    }
    void Put(char16_t unit) {
        if constexpr (kWrites) {
            out_.Put(unit);
        }
    }
    void PutText(std::u16string_view text) {
        if constexpr (kWrites) {
            chart_text::PutText(out_, text);
        }
    }
    void PutDeclaration(bool standalone) {
        if constexpr (kWrites) {
            chart_text::PutDeclaration(out_, standalone);
        }
    }
    void PutAttributes(std::u16string_view name, std::vector<chart_text::Attribute>& attributes,
                       bool marked) {
        if constexpr (kWrites) {
            chart_text::PutAttributes(out_, name, attributes, marked);
        }
    }
    void Flush() {
        if constexpr (kWrites) {
            out_.Flush();
        }
    }

    static constexpr std::size_t kNotInArena = ~std::size_t{0};

    const char16_t* p_;
    const char16_t* end_;
    RunWriter out_;
    const chart_text::Form form_;
    std::vector<std::u16string_view> open_;
    bool tagOpen_ = false;
    std::vector<chart_text::Attribute> attributes_;
    // Normalised attribute values, and where each tag's ones start and end in it.
    WideString values_;
    std::vector<std::pair<std::size_t, std::size_t>> valueEnds_;
};

}  // namespace

bool WritePlainMarkedChart(std::u16string_view dayRecord, Utf16Sink& out,
                           const chart_text::Form& form) {
    return PlainChart<true>(dayRecord, out, form).Write();
}

bool PlainMarkedChartTakes(std::u16string_view dayRecord, const chart_text::Form& form) {
    class NoSink final : public Utf16Sink {
      public:
        void Put(const char16_t*, std::size_t) override {}
    } nowhere;
    return PlainChart<false>(dayRecord, nowhere, form).Write();
}

}  // namespace emrclient
