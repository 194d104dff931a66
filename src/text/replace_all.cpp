// SPDX-License-Identifier: Apache-2.0
#include "text/replace_all.h"

#include "text/find_text.h"

#include <algorithm>

namespace emrclient {

namespace {

std::string::size_type Find(const std::string& subject, const std::string& pattern,
                            std::string::size_type from) {
    return FindText(subject, pattern, from);
}

WideString::size_type Find(const WideString& subject, const WideString& pattern,
                           WideString::size_type from) {
    return subject.find(pattern, from);
}

// A one-unit pattern removed: no occurrence can be formed by the removal, so this is every
// unit that is not the pattern, kept in order.
template <typename String>
void RemoveEvery(String& subject, typename String::value_type unit,
                 typename String::size_type first) {
    auto* data = subject.data();
    typename String::size_type out = first;
    for (typename String::size_type in = first; in < subject.size(); ++in) {
        data[out] = data[in];
        out += data[in] != unit;
    }
    subject.resize(out);
}

// The result is never longer than the subject: it is written over the subject from the
// first occurrence on, each gap between occurrences moved once.
template <typename String>
void ReplaceInPlace(String& subject, const String& pattern, const String& replacement,
                    typename String::size_type found) {
    using Size = typename String::size_type;
    auto* data = subject.data();
    Size out = found;
    Size in = found;
    while (found != String::npos) {
        std::copy(data + in, data + found, data + out);
        out += found - in;
        std::copy(replacement.begin(), replacement.end(), data + out);
        out += replacement.size();
        in = found + pattern.size();
        found = Find(subject, pattern, in);
    }
    std::copy(data + in, data + subject.size(), data + out);
    out += subject.size() - in;
    subject.resize(out);
}

// A longer replacement: the result is built in a second string.
template <typename String>
void ReplaceGrowing(String& subject, const String& pattern, const String& replacement,
                    typename String::size_type found) {
    String result;
    result.reserve(subject.size() + subject.size() / 4);
    typename String::size_type in = 0;
    for (; found != String::npos; found = Find(subject, pattern, in)) {
        result.append(subject, in, found - in);
        result.append(replacement);
        in = found + pattern.size();
    }
    result.append(subject, in, String::npos);
    subject.swap(result);
}

// Searching the rest of the original text behind each match is the same as resuming behind
// the inserted text in the rewritten one: inserted text is never searched again, and an
// occurrence that a replacement forms with its neighbours is not replaced.
template <typename String>
void ReplaceAllIn(String& subject, const String& pattern, const String& replacement) {
    if (pattern.empty()) {
        return;
    }
    typename String::size_type found = Find(subject, pattern, 0);
    if (found == String::npos) {
        return;
    }
    if (pattern.size() == 1 && replacement.empty()) {
        RemoveEvery(subject, pattern[0], found);
    } else if (replacement.size() <= pattern.size()) {
        ReplaceInPlace(subject, pattern, replacement, found);
    } else {
        ReplaceGrowing(subject, pattern, replacement, found);
    }
}

}  // namespace

void ReplaceAll(std::string& subject, const std::string& pattern, const std::string& replacement) {
    ReplaceAllIn(subject, pattern, replacement);
}

void ReplaceAll(WideString& subject, const WideString& pattern, const WideString& replacement) {
    ReplaceAllIn(subject, pattern, replacement);
}

}  // namespace emrclient
