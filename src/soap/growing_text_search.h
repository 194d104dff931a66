// SPDX-License-Identifier: Apache-2.0
// Searching a reply while it arrives.
#pragma once

#include <cstddef>
#include <string_view>

namespace emrclient {

// The blank line that ends an HTTP header block: the last header line's CR LF and an empty
// line.
inline constexpr std::string_view kBlankLine = "\r\n\r\n";

// Finds the first occurrence of a pattern at or after a start position in a text that only
// grows at its end, looking at each byte about once however the text grows: an occurrence
// not found so far can only begin within the last pattern.size() - 1 bytes, so the next
// search resumes there. The result is that of text.find(pattern, start) at every call.
//
//   GrowingTextSearch blankLine(kBlankLine);
//   reply += piece;                                   // after every read
//   std::size_t at = blankLine.Find(reply);           // npos until the blank line arrived
class GrowingTextSearch {
  public:
    explicit GrowingTextSearch(std::string_view pattern, std::size_t start = 0)
        : pattern_(pattern), resumeAt_(start) {}

    std::size_t Find(std::string_view text) {
        const std::size_t found = text.find(pattern_, resumeAt_);
        if (found == std::string_view::npos) {
            const std::size_t keep = pattern_.size() - 1;
            if (text.size() > keep && text.size() - keep > resumeAt_) {
                resumeAt_ = text.size() - keep;
            }
        }
        return found;
    }

  private:
    std::string_view pattern_;
    std::size_t resumeAt_;
};

}  // namespace emrclient
