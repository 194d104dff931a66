// SPDX-License-Identifier: Apache-2.0
#include "text/replace_all.h"

#include <gtest/gtest.h>

namespace emrclient {
namespace {

struct ReplaceCase {
    const char* subject;
    const char* pattern;
    const char* replacement;
    const char* expected;
};

// Each case pins one rule: the search resumes right behind the inserted text.
const ReplaceCase kCases[] = {
    {"abc", "", "x", "abc"},       // empty pattern: unchanged
    {"aaa", "a", "aa", "aaaaaa"},  // replacement holding the pattern
    {"aabb", "ab", "", "ab"},      // occurrence formed by the removal stays
    {"a b  c ", " ", "", "abc"},   // every occurrence, adjacent ones too
    {"<root/><root a='1'></root>", "<root", "<sub_root", "<sub_root/><sub_root a='1'></root>"},
    {"xyz", "q", "r", "xyz"},  // no occurrence
    {"abab", "abab", "", ""},  // whole subject
    {"", "a", "b", ""},
    {"abcabc", "bc", "X", "aXaX"},  // shorter replacement, in place
    {"aaaa", "aa", "b", "bb"},
    {"xaaay", "aa", "ba", "xbaay"},  // same length: "aa" formed later stays
};

TEST(ReplaceAll, NarrowCases) {
    for (const ReplaceCase& c : kCases) {
        std::string subject = c.subject;
        ReplaceAll(subject, c.pattern, c.replacement);
        EXPECT_EQ(subject, c.expected) << c.subject << " / " << c.pattern;
    }
}

TEST(ReplaceAll, WideCasesMatchNarrow) {
    for (const ReplaceCase& c : kCases) {
        auto widen = [](const char* s) {
            return WideString(s, s + std::char_traits<char>::length(s));
        };
        WideString subject = widen(c.subject);
        ReplaceAll(subject, widen(c.pattern), widen(c.replacement));
        EXPECT_EQ(subject, widen(c.expected)) << c.subject << " / " << c.pattern;
    }
}

TEST(ReplaceAll, WideNonAscii) {
    WideString subject = u"\uFF11\uFF12\uFF1A\uFF13\uFF10";
    ReplaceAll(subject, u"\uFF1A", u":");
    EXPECT_EQ(subject, u"\uFF11\uFF12:\uFF13\uFF10");
}

}  // namespace
}  // namespace emrclient
