// SPDX-License-Identifier: Apache-2.0
#include "text/nesting_rise.h"

#include <gtest/gtest.h>

#include <string>

namespace emrclient {
namespace {

// Checks how far a piece of markup climbs above the nesting level it starts at. A table pairs
// short texts with their expected peak, and a separate test covers one very deep text.
struct RiseCase {
    const char* name;
    std::u16string content;
    std::size_t rise;
};

// In "closes first" the level runs -1, -2, -1, 0, -1, -2, so its peak above the start is 0.
const RiseCase kRiseCases[] = {
    {"nothing", u"", 0},
    {"text", u"a > b ' \" /> c", 0},
    {"one element", u"<a>x</a>", 1},
    {"nested", u"<a><b><c/></b></a>", 2},
    {"siblings", u"<a></a><b></b><c/>", 1},
    {"closes first", u"</x></y><a><b></b></a>", 0},
    {"closes, then opens more", u"</x><a><b><c>", 2},
    {"closes below the start", u"</x></y></z>", 0},
    {"empty elements open nothing", u"<a/><b k='v'/><c />", 0},
    {"quoted '>' and '/>'", u"<a k='>' j=\"/>\"><b k=\"'>\"></b></a>", 2},
    {"slash inside quotes before '>'", u"<a k='/'>", 1},
    {"comment", u"<!-- <a><b> </c> -->", 0},
    {"comment then elements", u"<!-- </x></x> --><a><b>", 2},
    {"CDATA", u"<![CDATA[<a><b></a>]]><c>", 1},
    {"instruction", u"<?p <a><b> ?><c>", 1},
    {"cut-off start tag counts", u"<a><b k='>", 2},
    {"cut-off comment hides nothing after it", u"<a><!-- <b>", 1},
    {"cut-off end tag", u"<a></a", 1},
    {"other markup", u"<!DOCTYPE x><a>", 1},
};

TEST(MaxNestingRise, Table) {
    for (const RiseCase& c : kRiseCases) {
        // A failed row does not stop the later ones, so the name tells which failed.
        EXPECT_EQ(MaxNestingRise(c.content), c.rise) << c.name;
    }
}

// No tag is closed, so each adds a level and the rise equals the loop count.
TEST(MaxNestingRise, DeepText) {
    std::u16string content;
    for (int i = 0; i < 5000; ++i) {
        content += u"<a>";
    }
    EXPECT_EQ(MaxNestingRise(content), 5000u);
}

}  // namespace
}  // namespace emrclient
