// SPDX-License-Identifier: Apache-2.0
// The rules of the conversions, whatever facility does them: built into the Linux suite (ICU)
// and into the Windows platform test run under Wine (Windows' own conversions). Both run
// with 936 as the system's ANSI code page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Straight into a buffer: WideToAnsi's bytes and one zero byte, every other byte as it was.
TEST(ConversionRules, IntoABufferWritesExactlyTheTextAndOneZero) {
    const WideString texts[] = {
        u"",
        u"\u9519\u8BEF",
        u"a\u0E01b\U0001F600\xD83D"
        u"c",
        u"ab\0cd",
        WideString(70000, u'\u4E2D') + u"x",
    };
    for (const WideString& text : texts) {
        const std::string expected = WideToAnsi(text);
        std::string buffer(2 * text.size() + 16, '#');
        EXPECT_EQ(WideToAnsiInto(text.c_str(), buffer.data()), expected.size());
        EXPECT_EQ(buffer, expected + '\0' + std::string(buffer.size() - expected.size() - 1, '#'))
            << text.size() << " units";
        // Given its length, up to it and no further than a zero.
        const std::u16string_view units(text.c_str());
        std::string known(2 * text.size() + 16, '#');
        EXPECT_EQ(WideToAnsiInto(units, known.data()), expected.size());
        EXPECT_EQ(known, buffer);
    }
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

std::string EncodeInPieces(const WideString& text, const std::vector<std::size_t>& cuts) {
    std::string out;
    AnsiPieceEncoder encoder(out);
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        encoder.Append(text.data() + from, cut - from);
        from = cut;
    }
    encoder.Append(text.data() + from, text.size() - from);
    encoder.Finish();
    return out;
}

// Wherever the pieces are cut, they give the bytes of the whole text: also between the two
// halves of a surrogate pair, next to lone surrogates and at the end.
TEST(ConversionRules, PiecesEncodeLikeTheWholeText) {
    const WideString texts[] = {
        u"a\u4E2D\U0001F600b\u0E01c",
        u"\xD83D"
        u"x\xDE00"
        u"y",
        u"\U0001F600\U0001F600",
        u"\u9519\xD83D",
        u"\xD83D\xD83D\xDE00",
    };
    for (const WideString& text : texts) {
        const std::string whole = WideToAnsi(text);
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            EXPECT_EQ(EncodeInPieces(text, {cut}), whole) << "cut at " << cut;
        }
        std::vector<std::size_t> everyUnit;
        for (std::size_t cut = 1; cut < text.size(); ++cut) {
            everyUnit.push_back(cut);
        }
        EXPECT_EQ(EncodeInPieces(text, everyUnit), whole);
    }
}

}  // namespace
}  // namespace emrclient
