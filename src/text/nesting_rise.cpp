#include "text/nesting_rise.h"

#include <algorithm>

namespace emrclient {

namespace {

using Text = std::u16string_view;

bool At(Text text, std::size_t index, Text what) {
    return text.substr(index, what.size()) == what;
}

// Past the '>' of the start tag whose '<' is at index, quotes honoured; npos when the tag is
// cut off.
std::size_t PastStartTag(Text text, std::size_t index) {
    char16_t quote = 0;
    for (std::size_t at = index + 1; at < text.size(); ++at) {
        const char16_t c = text[at];
        if (quote != 0) {
            quote = c == quote ? 0 : quote;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return at + 1;
        }
    }
    return Text::npos;
}

// Past the end of a construct opened at index that closes with close; npos when it never does.
std::size_t Past(Text text, std::size_t index, std::size_t openLength, Text close) {
    const std::size_t end = text.find(close, index + openLength);
    return end == Text::npos ? Text::npos : end + close.size();
}

}  // namespace

std::size_t MaxNestingRise(Text content) {
    // Signed: the content may close elements opened before it.
    long long depth = 0;
    long long deepest = 0;
    std::size_t at = content.find(u'<');
    while (at != Text::npos) {
        std::size_t next;
        if (At(content, at, u"<!--")) {
            next = Past(content, at, 4, u"-->");
        } else if (At(content, at, u"<![CDATA[")) {
            next = Past(content, at, 9, u"]]>");
        } else if (At(content, at, u"<?")) {
            next = Past(content, at, 2, u"?>");
        } else if (At(content, at, u"</")) {
            --depth;
            next = Past(content, at, 2, u">");
        } else if (At(content, at, u"<!")) {
            // Nothing else starting so is content: the parse ends here.
            next = at + 2;
        } else {
            next = PastStartTag(content, at);
            if (next == Text::npos || content[next - 2] != u'/') {
                deepest = std::max(deepest, ++depth);
            }
        }
        if (next == Text::npos) {
            break;
        }
        at = content.find(u'<', next);
    }
    return static_cast<std::size_t>(deepest);
}

}  // namespace emrclient
