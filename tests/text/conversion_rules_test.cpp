// The rules of the conversions, whatever facility does them: built into the Linux suite (ICU)
// and into the Windows platform test run under Wine (Windows' own conversions). Both run
// with 936 as the system's ANSI code page.
#include <gtest/gtest.h>

#include "text/conversions.h"
#include "text/test_code_pages.h"

namespace emrclient {
namespace {

using testing::kGbk;
using testing::kUnknownCodePage;
using testing::kUtf8;

TEST(ConversionRules, GbkRoundTrip) {
    WideString wide = AnsiToWide("\xB4\xED\xCE\xF3");
    EXPECT_EQ(wide, u"错误");
    EXPECT_EQ(WideToAnsi(wide), "\xB4\xED\xCE\xF3");
}

TEST(ConversionRules, EmptyAndStopsAtNul) {
    EXPECT_EQ(AnsiToWide(""), u"");
    EXPECT_EQ(WideToAnsi(u""), "");
    EXPECT_EQ(AnsiToWide("ab\0cd"), u"ab");
    EXPECT_EQ(WideToAnsi(u"ab\0cd"), "ab");
    EXPECT_EQ(WideToThreadAnsi(u"ab\0cd", kGbk), "ab");
    EXPECT_EQ(ThreadAnsiToWide("ab\0cd", kGbk), WideString(u"ab"));
}

TEST(ConversionRules, SubstitutesWithoutReporting) {
    // U+0E01 (Thai) has no form in code page 936: the code page's substitute.
    EXPECT_EQ(WideToAnsi(u"a\u0E01b"), "a?b");
    // A lead byte followed by a byte that cannot trail it.
    WideString wide = AnsiToWide(
        "a\xFF"
        "b");
    ASSERT_EQ(wide.size(), 3u);
    EXPECT_EQ(wide[0], u'a');
    EXPECT_EQ(wide[2], u'b');
}

struct BudgetCase {
    const char16_t* text;
    bool converts;
};

TEST(ConversionRules, TwoBytesPerUnitBudgetWithThreeByteCharacters) {
    const BudgetCase cases[] = {
        {u"\u4E2D", true},          // 3 bytes + terminator against 4
        {u"\u4E2D\u6587", false},   // 7 against 6
        {u"ab\u4E2D\u6587", true},  // 9 against 10
        {u"", true},
    };
    for (const BudgetCase& c : cases) {
        EXPECT_EQ(WideToThreadAnsi(c.text, kUtf8).has_value(), c.converts)
            << std::char_traits<char16_t>::length(c.text);
    }
}

TEST(ConversionRules, DoubleByteCodePageAlwaysFits) {
    EXPECT_EQ(WideToThreadAnsi(u"错误ab", kGbk),
              "\xB4\xED\xCE\xF3"
              "ab");
}

TEST(ConversionRules, ThreadAnsiToWide) {
    EXPECT_EQ(ThreadAnsiToWide("\xB4\xED\xCE\xF3", kGbk), WideString(u"错误"));
    EXPECT_EQ(ThreadAnsiToWide("\xE4\xB8\xAD"
                               "a",
                               kUtf8),
              WideString(u"\u4E2Da"));
    EXPECT_EQ(ThreadAnsiToWide("", kUtf8), WideString());
}

TEST(ConversionRules, UnknownCodePageGivesNoText) {
    EXPECT_FALSE(WideToThreadAnsi(u"a", kUnknownCodePage).has_value());
    EXPECT_FALSE(ThreadAnsiToWide("a", kUnknownCodePage).has_value());
}

TEST(ConversionRules, LengthLimit) {
    // Units plus terminator: 0x3FFFFFFE units are converted, 0x3FFFFFFF are not.
    EXPECT_TRUE(FitsThreadConversion(0x3FFFFFFE));
    EXPECT_FALSE(FitsThreadConversion(0x3FFFFFFF));
}

}  // namespace
}  // namespace emrclient
