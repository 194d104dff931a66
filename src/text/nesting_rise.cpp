#include "text/nesting_rise.h"

#include <algorithm>

namespace emrclient {

namespace {

using Text = std::u16string_view;

// The scan looks at every unit once, most of them text between tags, so it compares units
// in place rather than making views.
bool At(Text text, std::size_t index, Text what) {
    if (text.size() - index < what.size()) {
        return false;
    }
    for (std::size_t i = 0; i < what.size(); ++i) {
        if (text[index + i] != what[i]) {
            return false;
        }
    }
    return true;
}

std::size_t Find(Text text, std::size_t from, char16_t unit) {
    for (std::size_t at = from; at < text.size(); ++at) {
        if (text[at] == unit) {
            return at;
        }
    }
    return Text::npos;
}

// Past the '>' of the start tag whose '<' is at index, quotes honoured; npos when the tag is
// cut off.
std::size_t PastStartTag(Text text, std::size_t index) {
    for (std::size_t at = index + 1; at < text.size(); ++at) {
        const char16_t c = text[at];
        if (c == u'>') {
            return at + 1;
        }
        if (c == u'"' || c == u'\'') {
            at = Find(text, at + 1, c);
            if (at == Text::npos) {
                return Text::npos;
            }
        }
    }
    return Text::npos;
}

// Past the end of a construct opened at index that closes with close; npos when it never does.
std::size_t Past(Text text, std::size_t index, std::size_t openLength, Text close) {
    for (std::size_t at = Find(text, index + openLength, close[0]); at != Text::npos;
         at = Find(text, at + 1, close[0])) {
        if (At(text, at, close)) {
            return at + close.size();
        }
    }
    return Text::npos;
}

}  // namespace

std::size_t MaxNestingRise(Text content) {
    // Signed: the content may close elements opened before it.
    long long depth = 0;
    long long deepest = 0;
    std::size_t at = Find(content, 0, u'<');
    while (at != Text::npos) {
        const char16_t after = at + 1 < content.size() ? content[at + 1] : u'\0';
        std::size_t next;
        if (after == u'/') {
            --depth;
            next = Find(content, at + 2, u'>');
            next = next == Text::npos ? next : next + 1;
        } else if (after == u'?') {
            next = Past(content, at, 2, u"?>");
        } else if (after == u'!') {
            if (At(content, at, u"<!--")) {
                next = Past(content, at, 4, u"-->");
            } else if (At(content, at, u"<![CDATA[")) {
                next = Past(content, at, 9, u"]]>");
            } else {
                // Nothing else starting so is content: the parse ends here.
                next = at + 2;
            }
        } else {
            next = PastStartTag(content, at);
            if (next == Text::npos || content[next - 2] != u'/') {
                deepest = std::max(deepest, ++depth);
            }
        }
        if (next == Text::npos) {
            break;
        }
        at = Find(content, next, u'<');
    }
    return static_cast<std::size_t>(deepest);
}

}  // namespace emrclient
