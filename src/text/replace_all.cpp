#include "text/replace_all.h"

namespace emrclient {

namespace {

// Builds the result in a second string in one left-to-right pass. Resuming the search behind
// each replacement in the rewritten subject is the same as resuming behind the matched
// pattern in the original, because the inserted text is never searched again.
template <typename String>
void ReplaceAllIn(String& subject, const String& pattern, const String& replacement) {
    if (pattern.empty()) {
        return;
    }
    typename String::size_type found = subject.find(pattern);
    if (found == String::npos) {
        return;
    }
    String result;
    result.reserve(subject.size());
    typename String::size_type start = 0;
    for (; found != String::npos; found = subject.find(pattern, start)) {
        result.append(subject, start, found - start);
        result.append(replacement);
        start = found + pattern.size();
    }
    result.append(subject, start, String::npos);
    subject.swap(result);
}

}  // namespace

void ReplaceAll(std::string& subject, const std::string& pattern, const std::string& replacement) {
    ReplaceAllIn(subject, pattern, replacement);
}

void ReplaceAll(WideString& subject, const WideString& pattern, const WideString& replacement) {
    ReplaceAllIn(subject, pattern, replacement);
}

}  // namespace emrclient
