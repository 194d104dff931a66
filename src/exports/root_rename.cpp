// SPDX-License-Identifier: Apache-2.0
#include "exports/root_rename.h"

#include <string_view>

namespace emrclient {

namespace {

constexpr std::u16string_view kStartTag = u"<root";
constexpr std::u16string_view kEndTag = u"</root>";

// What may follow an element name in a start tag.
bool EndsName(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'>' || c == u'/';
}

bool StartTagAt(const WideString& text, std::size_t i) {
    return text.compare(i, kStartTag.size(), kStartTag) == 0 &&
           i + kStartTag.size() < text.size() && EndsName(text[i + kStartTag.size()]);
}

}  // namespace

// One pass: the start tags and end tags cannot overlap, so renaming both in a single scan
// gives what renaming all start tags and then all end tags gives.
void RenameRootElements(WideString& text) {
    WideString result;
    result.reserve(text.size() + text.size() / 8);
    std::size_t copied = 0;
    for (std::size_t i = text.find(u'<'); i != WideString::npos; i = text.find(u'<', i + 1)) {
        std::size_t nameAt;
        if (StartTagAt(text, i)) {
            nameAt = i + 1;
        } else if (text.compare(i, kEndTag.size(), kEndTag) == 0) {
            nameAt = i + 2;
        } else {
            continue;
        }
        result.append(text, copied, nameAt - copied);
        result.append(u"sub_");
        copied = nameAt;
    }
    if (copied == 0) {
        return;
    }
    result.append(text, copied, WideString::npos);
    text.swap(result);
}

}  // namespace emrclient
