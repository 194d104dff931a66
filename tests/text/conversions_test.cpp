#include "text/conversions.h"

#include "platform/linux/code_page_names.h"

#include <gtest/gtest.h>
#include <locale.h>

namespace emrclient {
namespace {

const platform::CodePage kUtf8{"UTF-8"};
const platform::CodePage kGbk{"windows-936"};

TEST(AnsiToWide, GbkRoundTrip) {
    // The default system code page is 936.
    WideString wide = AnsiToWide("\xB4\xED\xCE\xF3");
    EXPECT_EQ(wide, u"错误");
    EXPECT_EQ(WideToAnsi(wide), "\xB4\xED\xCE\xF3");
}

TEST(AnsiToWide, EmptyAndStopsAtNul) {
    EXPECT_EQ(AnsiToWide(""), u"");
    EXPECT_EQ(WideToAnsi(u""), "");
    EXPECT_EQ(AnsiToWide("ab\0cd"), u"ab");
    EXPECT_EQ(WideToAnsi(u"ab\0cd"), "ab");
}

TEST(WideToAnsi, MissingCharacterBecomesSubstitute) {
    // U+0E01 (Thai) has no form in code page 936: substituted, not reported.
    EXPECT_EQ(WideToAnsi(u"a\u0E01b"), "a?b");
}

TEST(AnsiToWide, InvalidBytesAreSubstituted) {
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

TEST(WideToThreadAnsi, TwoBytesPerUnitBudgetWithThreeByteCharacters) {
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

TEST(WideToThreadAnsi, DoubleByteCodePageAlwaysFits) {
    EXPECT_EQ(WideToThreadAnsi(u"错误ab", kGbk),
              "\xB4\xED\xCE\xF3"
              "ab");
    EXPECT_EQ(WideToThreadAnsi(u"ab\0cd", kGbk), "ab");
}

TEST(ThreadAnsiToWide, ConvertsUpToNul) {
    EXPECT_EQ(ThreadAnsiToWide("\xB4\xED\xCE\xF3", kGbk), WideString(u"错误"));
    EXPECT_EQ(ThreadAnsiToWide("\xE4\xB8\xAD"
                               "a",
                               kUtf8),
              WideString(u"\u4E2Da"));
    EXPECT_EQ(ThreadAnsiToWide("", kUtf8), WideString());
}

TEST(ThreadConversions, UnknownCodePageGivesNoText) {
    const platform::CodePage bogus{"no-such-charset"};
    EXPECT_FALSE(WideToThreadAnsi(u"a", bogus).has_value());
    EXPECT_FALSE(ThreadAnsiToWide("a", bogus).has_value());
}

TEST(ThreadConversions, LengthLimit) {
    // Units plus terminator: 0x3FFFFFFE units are converted, 0x3FFFFFFF are not.
    EXPECT_TRUE(FitsThreadConversion(0x3FFFFFFE));
    EXPECT_FALSE(FitsThreadConversion(0x3FFFFFFF));
}

TEST(GetThreadAnsiCodePage, FollowsTheThreadLocale) {
    // The C locale is plain ASCII: the system code page stands in.
    EXPECT_EQ(GetThreadAnsiCodePage().converterName, "windows-936");
    locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
    ASSERT_NE(utf8, static_cast<locale_t>(0));
    locale_t previous = uselocale(utf8);
    EXPECT_EQ(GetThreadAnsiCodePage().converterName, "UTF-8");
    uselocale(previous);
    freelocale(utf8);
    EXPECT_EQ(GetThreadAnsiCodePage().converterName, "windows-936");
}

TEST(ConverterNameFor, NumbersAndNames) {
    EXPECT_EQ(platform::ConverterNameFor("936"), "windows-936");
    EXPECT_EQ(platform::ConverterNameFor("1252"), "windows-1252");
    EXPECT_EQ(platform::ConverterNameFor("65001"), "UTF-8");
    EXPECT_EQ(platform::ConverterNameFor("ISO-8859-1"), "ISO-8859-1");
}

}  // namespace
}  // namespace emrclient
