// SPDX-License-Identifier: Apache-2.0
#include "text/nesting_rise.h"

#include <algorithm>
#include <cstring>

#include "platform/wide_string.h"

namespace emrclient {

namespace {

// One scan for both forms of a text: its UTF-16 units, or the bytes of a code page whose
// markup characters are bytes of their own (MarkupBytes). Every character the scan looks
// for is ASCII, so the two differ only in how a unit is found and in how the end of a CDATA
// section is told.
template <typename Unit>
class NestingScan {
  public:
    using Text = std::basic_string_view<Unit>;
    static constexpr std::size_t npos = Text::npos;
    static constexpr std::size_t kNearBytes = 24;

    explicit NestingScan(Text text) : text_(text) {}
    virtual ~NestingScan() = default;

    std::size_t MaxRise() {
        // Signed: the content may close elements opened before it.
        long long depth = 0;
        long long deepest = 0;
        std::size_t at = Find(0, '<');
        while (at != npos) {
            const Unit after = at + 1 < text_.size() ? text_[at + 1] : Unit{0};
            std::size_t next;
            if (after == '/') {
                --depth;
                next = Find(at + 2, '>');
                next = next == npos ? next : next + 1;
            } else if (after == '?') {
                next = Past(at + 2, "?>");
            } else if (after == '!') {
                if (At(at, "<!--")) {
                    next = Past(at + 4, "-->");
                } else if (At(at, "<![CDATA[")) {
                    next = PastCdata(at + 9);
                } else {
                    // Nothing else starting so is content: the parse ends here.
                    next = at + 2;
                }
            } else {
                next = PastStartTag(at);
                if (next == npos || text_[next - 2] != '/') {
                    deepest = std::max(deepest, ++depth);
                }
            }
            if (next == npos) {
                break;
            }
            at = Find(next, '<');
        }
        return static_cast<std::size_t>(deepest);
    }

  protected:
    // Past the "]]>" that ends a CDATA section whose content starts at start; npos when none
    // does.
    virtual std::size_t PastCdata(std::size_t start) { return Past(start, "]]>"); }

    std::size_t Find(std::size_t from, char unit) const {
        if constexpr (sizeof(Unit) == 1) {
            // Most finds in markup are a few bytes away (a quote, a tag's end, the next tag):
            // those are looked for in place, farther ones by memchr.
            const std::size_t near = std::min(text_.size(), from + kNearBytes);
            for (; from < near; ++from) {
                if (text_[from] == unit) {
                    return from;
                }
            }
            if (from >= text_.size()) {
                return npos;
            }
            const void* found = std::memchr(text_.data() + from, unit, text_.size() - from);
            return found == nullptr
                       ? npos
                       : static_cast<std::size_t>(static_cast<const char*>(found) - text_.data());
        } else {
            for (std::size_t at = from; at < text_.size(); ++at) {
                if (text_[at] == static_cast<Unit>(unit)) {
                    return at;
                }
            }
            return npos;
        }
    }

    // The scan looks at every unit once, most of them text between tags, so it compares units
    // in place rather than making views.
    bool At(std::size_t index, std::string_view what) const {
        if (text_.size() - index < what.size()) {
            return false;
        }
        for (std::size_t i = 0; i < what.size(); ++i) {
            if (text_[index + i] != static_cast<Unit>(what[i])) {
                return false;
            }
        }
        return true;
    }

    // Past the first close at or after from; npos when there is none.
    std::size_t Past(std::size_t from, std::string_view close) const {
        for (std::size_t at = Find(from, close[0]); at != npos; at = Find(at + 1, close[0])) {
            if (At(at, close)) {
                return at + close.size();
            }
        }
        return npos;
    }

    // Past the '>' of the start tag whose '<' is at index, quotes honoured; npos when the tag
    // is cut off.
    std::size_t PastStartTag(std::size_t index) const {
        for (std::size_t at = index + 1; at < text_.size(); ++at) {
            const Unit c = text_[at];
            if (c == '>') {
                return at + 1;
            }
            if (c == '"' || c == '\'') {
                at = Find(at + 1, static_cast<char>(c));
                if (at == npos) {
                    return npos;
                }
            }
        }
        return npos;
    }

    Text text_;
};

// Bytes where a "]" may also be the second byte of a double-byte character: a "]]>" in the
// bytes ends the section only where its first "]" begins a character. A byte below 0x80
// always ends a character (none begins a longer one, and characters are at most two bytes
// long), so only a run of bytes from 0x80 up right before the "]]" leaves it open; that run
// is decoded from its start, where a character begins.
class BracketCheckingScan final : public NestingScan<char> {
  public:
    BracketCheckingScan(Text text, platform::PieceDecoder& decoder)
        : NestingScan<char>(text), decoder_(decoder) {}

  private:
    std::size_t PastCdata(std::size_t start) override {
        for (std::size_t at = Find(start, '>'); at != npos; at = Find(at + 1, '>')) {
            if (at - start >= 2 && text_[at - 1] == ']' && text_[at - 2] == ']' &&
                BracketsBeginCharacters(start, at - 2)) {
                return at + 1;
            }
        }
        return npos;
    }

    // Whether the "]]" at brackets decodes to two "]" units; a character begins at start.
    bool BracketsBeginCharacters(std::size_t start, std::size_t brackets) {
        std::size_t run = brackets;
        while (run > start && static_cast<unsigned char>(text_[run - 1]) >= 0x80) {
            --run;
        }
        if (run == brackets) {
            return true;
        }
        units_.clear();
        decoder_.Decode(text_.data() + run, brackets + 2 - run, /*last=*/true, units_);
        return units_.size() >= 2 && units_[units_.size() - 1] == u']' &&
               units_[units_.size() - 2] == u']';
    }

    platform::PieceDecoder& decoder_;
    WideString units_;
};

}  // namespace

std::size_t MaxNestingRise(std::u16string_view content) {
    return NestingScan<char16_t>(content).MaxRise();
}

std::size_t MaxNestingRiseOfBytes(std::string_view content, platform::PieceDecoder& decoder) {
    if (decoder.markup() == platform::MarkupBytes::Exact) {
        return NestingScan<char>(content).MaxRise();
    }
    return BracketCheckingScan(content, decoder).MaxRise();
}

}  // namespace emrclient
