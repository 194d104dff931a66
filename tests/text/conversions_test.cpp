// SPDX-License-Identifier: Apache-2.0
// The Linux stand-ins for Windows' code pages. The conversion rules themselves are in
// conversion_rules_test.cpp, shared with the Windows build.
#include "text/conversions.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <random>
#include <string>
#include <vector>

#include "platform/ansi_code_page_setting.h"

namespace emrclient {
namespace {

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
    EXPECT_EQ(settings::ConverterNameFor("936"), "windows-936");
    EXPECT_EQ(settings::ConverterNameFor("1252"), "windows-1252");
    EXPECT_EQ(settings::ConverterNameFor("65001"), "UTF-8");
    EXPECT_EQ(settings::ConverterNameFor("ISO-8859-1"), "ISO-8859-1");
}

// The sequence that returns a shift-state charset to its initial state at the end needs room
// too: a short text was lost whole without it.
TEST(EncodeAll, RoomForTheClosingShiftSequence) {
    const platform::CodePage jis{"ISO-2022-JP"};
    const std::string encoded = platform::EncodeAll(jis, u"\u65E5", 1);
    EXPECT_EQ(encoded, "\x1B$BF|\x1B(B");
    EXPECT_EQ(platform::DecodeAll(jis, encoded.data(), encoded.size()), u"\u65E5");
}

// ICU knows charsets that keep state between characters (shift sequences, a byte-order mark
// at the start); encoded piece by piece, they would repeat that state in every piece.
TEST(AnsiPieceEncoder, StatefulCharsetsGetTheWholeText) {
    const WideString text = u"a\u65E5\u672C\u8A9Eb\u65E5c";
    for (const char* name : {"ISO-2022-JP", "UTF-16", "UTF-7", "windows-936", "UTF-8"}) {
        const platform::CodePage cp{name};
        std::string out;
        AnsiPieceEncoder encoder(out, cp);
        for (char16_t unit : text) {
            encoder.Append(&unit, 1);
        }
        encoder.Finish();
        EXPECT_EQ(out, platform::EncodeAll(cp, text.data(), text.size())) << name;
    }
    EXPECT_TRUE(platform::EncodesPieceByPiece(platform::CodePage{"windows-936"}));
    EXPECT_FALSE(platform::EncodesPieceByPiece(platform::CodePage{"ISO-2022-JP"}));
}

// Texts of long and short ASCII runs between characters a code page has, lacks or cannot
// have (surrogate pairs, lone surrogates), in every kind of ICU code page: the bytes written
// into a buffer are the whole text's, and nothing is written behind them and their one byte
// (ICU's ISO-8859-1 writes past its result into the room it is given).
TEST(EncodeAllInto, GivesTheWholeTextsBytesInEveryKindOfCodePage) {
    const std::vector<WideString> pieces = {
        WideString(40, u'a'),
        u"<x>",
        WideString(31, u'b'),
        WideString(32, u'c'),
        u"\u4E2D\u6587",
        u"\u0E01",
        u"\U0001F600",
        u"\xD83D",
        u"\xDE00",
        u"\u00E9",
        u"\x7F\x01",
    };
    const char* const codePages[] = {"windows-936", "UTF-8",    "windows-1252", "ISO-8859-1",
                                     "US-ASCII",    "GB18030",  "ibm-37",       "ISO-2022-JP",
                                     "UTF-16",      "Shift_JIS"};
    std::mt19937 random(20240301);
    for (const char* name : codePages) {
        const platform::CodePage cp{name};
        for (int round = 0; round < 300; ++round) {
            WideString text;
            for (int part = static_cast<int>(random() % 9); part >= 0; --part) {
                text += pieces[random() % pieces.size()];
            }
            const std::string expected = platform::EncodeAll(cp, text.data(), text.size());
            std::string buffer(4 * text.size() + 32, '#');
            ASSERT_EQ(platform::EncodeAllInto(cp, text.data(), text.size(), buffer.data()),
                      expected.size())
                << name;
            EXPECT_EQ(buffer.substr(0, expected.size()), expected) << name << " round " << round;
            EXPECT_EQ(buffer.find_first_not_of('#', expected.size() + 1), std::string::npos)
                << name;
        }
    }
}

}  // namespace
}  // namespace emrclient
