// SPDX-License-Identifier: Apache-2.0
#include "text/find_text.h"

#include <cstring>

namespace emrclient {

namespace {

// How unlikely a byte is in record text: markup punctuation, blanks and lower-case letters
// are everywhere, upper-case letters and digits much less so.
int Rarity(unsigned char c) {
    if (c >= 'A' && c <= 'Z') {
        return 3;
    }
    if ((c >= '0' && c <= '9') || c == '&' || c == ';') {
        return 2;
    }
    if (c >= 0x80 || (c >= 'a' && c <= 'z')) {
        return 1;
    }
    return 0;
}

std::size_t AnchorOf(const std::string& pattern) {
    std::size_t anchor = 0;
    for (std::size_t i = 1; i < pattern.size(); ++i) {
        if (Rarity(static_cast<unsigned char>(pattern[i])) >
            Rarity(static_cast<unsigned char>(pattern[anchor]))) {
            anchor = i;
        }
    }
    return anchor;
}

}  // namespace

// memchr finds the pattern's rarest byte at memory speed; each hit is a candidate checked
// against the whole pattern.
std::string::size_type FindText(const std::string& subject, const std::string& pattern,
                                std::string::size_type from) {
    if (pattern.empty()) {
        return from <= subject.size() ? from : std::string::npos;
    }
    if (from > subject.size() || subject.size() - from < pattern.size()) {
        return std::string::npos;
    }
    const std::size_t anchor = AnchorOf(pattern);
    const char* const data = subject.data();
    // Candidates start at from and end no later than the last place the pattern fits.
    const std::size_t last = subject.size() - pattern.size();
    std::size_t start = from;
    while (start <= last) {
        const void* hit = std::memchr(data + start + anchor, pattern[anchor], last - start + 1);
        if (hit == nullptr) {
            break;
        }
        start = static_cast<std::size_t>(static_cast<const char*>(hit) - data) - anchor;
        if (std::memcmp(data + start, pattern.data(), pattern.size()) == 0) {
            return start;
        }
        ++start;
    }
    return std::string::npos;
}

}  // namespace emrclient
