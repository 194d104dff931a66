// SPDX-License-Identifier: Apache-2.0
// Where in a generated record document (bench/document_generator.h) a search for an xid lies:
// the first element at or after a given place in the text whose xid attribute it carries and
// which holds text, so GetXidData2's time with the match there can be set beside its time with
// the match last.
#pragma once

#include <cstddef>
#include <string>

namespace emrclient::bench {

struct XidPosition {
    std::string xid;
    // Where the value's opening quote lies in the text; npos when there is none.
    std::size_t offset = std::string::npos;
};

// The generator writes values as xid="..." and xid = '...', never with a reference.
inline XidPosition TextXidAtOrAfter(const std::string& text, std::size_t from) {
    for (std::size_t at = text.find("xid", from); at != std::string::npos;
         at = text.find("xid", at + 3)) {
        const std::size_t quote = text.find_first_of("\"'", at);
        const std::size_t close =
            quote == std::string::npos ? std::string::npos : text.find(text[quote], quote + 1);
        const std::size_t tagEnd =
            close == std::string::npos ? std::string::npos : text.find('>', close);
        if (tagEnd == std::string::npos) {
            break;
        }
        // An empty-element tag holds no text.
        if (text[tagEnd - 1] != '/') {
            return XidPosition{text.substr(quote + 1, close - quote - 1), quote};
        }
        at = tagEnd;
    }
    return XidPosition{};
}

// The position one hundredth into the text.
inline XidPosition TextXidAtOnePercent(const std::string& text) {
    return TextXidAtOrAfter(text, text.size() / 100);
}

}  // namespace emrclient::bench
