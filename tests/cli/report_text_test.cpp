// SPDX-License-Identifier: Apache-2.0
// The command-line host's report layout: columns counted as a terminal shows them, Chinese
// taking two, and control bytes from outside made visible.
#include "report_text.h"

#include <gtest/gtest.h>

namespace emrclient::cli {
namespace {

TEST(ReportText, WidthCountsWideCharactersTwice) {
    const std::pair<std::string, std::size_t> cases[] = {
        {"", 0},         {"127.0.0.1", 9}, {"病区七", 6},           {"病区7", 5},
        {"ｈｏｓｔ", 8}, {"e\xcc\x81", 1}, {"\xf0\xa0\x80\x80", 2},  // U+20000
    };
    for (const auto& [text, width] : cases) {
        EXPECT_EQ(DisplayWidth(text), width) << text;
    }
}

TEST(ReportText, PaddingLinesUpMixedText) {
    EXPECT_EQ(PadTo("病区", 8), "病区    ");
    EXPECT_EQ(PadTo("ward", 8), "ward    ");
    EXPECT_EQ(PadTo("longer than", 4), "longer than ");
}

TEST(ReportText, ControlBytesAreShownAsHex) {
    EXPECT_EQ(Printable("HTTP/1.1 200 OK\x1b[2J\a"), "HTTP/1.1 200 OK\\x1b[2J\\x07");
    EXPECT_EQ(Printable("病历\x7f"), "病历\\x7f");
}

TEST(ReportText, TimesAreShortAndExact) {
    EXPECT_EQ(FormatSeconds(30000), "30 s");
    EXPECT_EQ(FormatSeconds(250), "0.25 s");
    EXPECT_EQ(FormatSeconds(2147483647), "2147483.647 s");
    EXPECT_EQ(FormatMilliseconds(0.04), "0.0 ms");
    EXPECT_EQ(FormatMilliseconds(12.34), "12.3 ms");
    EXPECT_EQ(FormatMilliseconds(1204.4), "1204 ms");
}

}  // namespace
}  // namespace emrclient::cli
