// SPDX-License-Identifier: Apache-2.0
// Decoding in pieces (platform/code_page_pieces.h, text/ansi_text_pieces.h) and the nesting
// scan of undecoded bytes: each must give what the whole conversion and the scan of its units
// give, wherever a piece ends.
#include "text/ansi_text_pieces.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/code_page_pieces.h"
#include "text/nesting_rise.h"

namespace emrclient {
namespace {

using platform::CodePage;
using platform::MarkupBytes;

std::unique_ptr<platform::PieceDecoder> DecoderFor(const char* name) {
    return platform::OpenMarkupPieceDecoder(CodePage{name});
}

WideString WholeDecode(const char* name, const std::string& bytes) {
    return platform::DecodeAll(CodePage{name}, bytes.data(), bytes.size());
}

// The code pages that decode in pieces, with how their bytes carry markup, and those that
// keep the whole conversion: shift states, four-byte GB 18030, units of two bytes, EBCDIC,
// and Shift-JIS tables whose first bytes take some ASCII bytes into a character.
TEST(OpenMarkupPieceDecoder, QualifiesByTheCodePagesOwnTable) {
    const struct {
        const char* name;
        std::optional<MarkupBytes> markup;
    } cases[] = {
        {"UTF-8", MarkupBytes::Exact},
        {"windows-1252", MarkupBytes::Exact},
        {"ISO-8859-1", MarkupBytes::Exact},
        {"windows-1251", MarkupBytes::Exact},
        {"windows-936", MarkupBytes::PunctuationExact},
        {"windows-950", MarkupBytes::PunctuationExact},
        {"gb18030", std::nullopt},
        {"ISO-2022-JP", std::nullopt},
        {"UTF-16LE", std::nullopt},
        {"ibm-037", std::nullopt},
        {"ibm-930", std::nullopt},
        {"windows-932", std::nullopt},
        {"no-such-charset", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto decoder = DecoderFor(c.name);
        EXPECT_EQ(decoder ? std::optional<MarkupBytes>(decoder->markup()) : std::nullopt, c.markup)
            << c.name;
        EXPECT_EQ(AnsiTextInPieces::Open("<a/>", CodePage{c.name}) != nullptr, c.markup.has_value())
            << c.name;
    }
}

// Bytes that make double-byte characters, cut ones, broken ones and markup of every kind.
std::string RandomBytes(std::mt19937& random, std::size_t length) {
    static const std::string kAlphabet = std::string("<>/?!-\"'[]CDATa x\n", 18) +
                                         "\x81\xB0\xA1\xB4\xED\xE4\xBD\xA0\xF0\x9F\xFF\x80";
    std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) {
        bytes += kAlphabet[pick(random)];
    }
    return bytes;
}

const char* const kPieceCodePages[] = {"windows-936", "UTF-8", "windows-1252", "windows-950"};

TEST(PieceDecoder, PiecesGiveTheUnitsOfTheWhole) {
    std::mt19937 random(20261226);
    for (const char* name : kPieceCodePages) {
        for (int round = 0; round < 200; ++round) {
            const std::string bytes = RandomBytes(random, 1 + round % 60);
            auto decoder = DecoderFor(name);
            ASSERT_NE(decoder, nullptr) << name;
            // Cut anywhere, inside characters too.
            std::uniform_int_distribution<std::size_t> cut(0, 5);
            WideString units;
            std::size_t at = 0;
            while (at < bytes.size()) {
                const std::size_t length = std::min(cut(random), bytes.size() - at);
                decoder->Decode(bytes.data() + at, length, false, units);
                at += length;
            }
            decoder->Decode(bytes.data() + at, 0, true, units);
            EXPECT_EQ(units, WholeDecode(name, bytes)) << name << " round " << round;
        }
    }
}

// A piece of the reader ends before its last '<', or at its length when it holds none, so a
// run of double-byte characters longer than a piece is cut inside a character.
TEST(AnsiTextInPieces, PiecesEndInsideCharactersAndBeforeMarkup) {
    std::string bytes = "<t xid='5'>x";
    for (int i = 0; i < 3000; ++i) {
        bytes += "\xB4\xED";  // 错
    }
    bytes += "</t>";
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{4097},
                              AnsiTextInPieces::kPieceBytes}) {
        AnsiTextInPieces text(bytes, CodePage{"windows-936"}, DecoderFor("windows-936"), piece);
        ASSERT_TRUE(text.DecodeMore());
        EXPECT_LE(text.decoded().size(), piece);
        EXPECT_EQ(text.Whole(), WholeDecode("windows-936", bytes)) << piece;
        EXPECT_FALSE(text.DecodeMore());
    }
}

TEST(AnsiTextInPieces, RandomTextsInRandomPieces) {
    std::mt19937 random(7);
    for (const char* name : kPieceCodePages) {
        for (int round = 0; round < 100; ++round) {
            const std::string bytes = RandomBytes(random, static_cast<std::size_t>(round) * 3);
            AnsiTextInPieces text(bytes, CodePage{name}, DecoderFor(name), 1 + round % 9);
            EXPECT_EQ(text.Whole(), WholeDecode(name, bytes)) << name << " round " << round;
        }
    }
}

// The scan of the bytes against the scan of their units: GBK's "]" may be the second byte of a
// character, so "\xB0]]>" does not end a CDATA section while "\xB0\xA1]]>" does.
TEST(MaxNestingRiseOfBytes, AnswersAsTheScanOfTheUnits) {
    const struct {
        const char* name;
        std::string bytes;
        std::size_t rise;
    } cases[] = {
        {"elements", "<a><b>\xB4\xED</b><c>", 2},
        {"CDATA ended after a character", "<![CDATA[\xB0\xA1]]><a><b>", 2},
        {"CDATA not ended by a second byte", "<![CDATA[\xB0]]><a><b>]]><c>", 1},
        {"CDATA not ended by an odd run", "<![CDATA[\xB0\xA1\xB0]]><a>]]>", 0},
        {"CDATA ended after an even run", "<![CDATA[x\xB0\xA1\xB0\xA1]]><a>", 1},
        {"CDATA not ended, nothing after", "<![CDATA[\xB0]]><a>", 0},
        {"second byte ']' in text", "<a>\xB0]</a><b>", 1},
        {"quotes and slashes", "<a k='\xB0/>' j=\"\xB4\xED\"><b/>", 1},
        {"comment", "<!--\xB0--><a>-->", 1},
        {"instruction", "<?p \xB0?><a>", 1},
    };
    for (const auto& c : cases) {
        auto decoder = DecoderFor("windows-936");
        EXPECT_EQ(MaxNestingRiseOfBytes(c.bytes, *decoder), c.rise) << c.name;
        EXPECT_EQ(MaxNestingRise(WholeDecode("windows-936", c.bytes)), c.rise) << c.name;
    }
}

std::string RandomMarkup(std::mt19937& random, std::size_t pieces) {
    static const char* const kPieces[] = {
        "<a>",      "</a>",     "<b/>", "<![CDATA[",    "]]>",         "]", "]]",
        "\xB0",     "\xB0\xA1", "\x81", "<!--",         "-->",         "-", "'",
        "\"",       "/>",       ">",    "<?",           "?>",          "<", "x",
        "\xB4\xED", "\xFF",     "<!x",  "\xE4\xBD\xA0", "\xF0\x9F\x98"};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kPieces) - 1);
    std::string bytes;
    for (std::size_t i = 0; i < pieces; ++i) {
        bytes += kPieces[pick(random)];
    }
    return bytes;
}

TEST(MaxNestingRiseOfBytes, RandomMarkup) {
    std::mt19937 random(42);
    for (const char* name : kPieceCodePages) {
        for (int round = 0; round < 2000; ++round) {
            const std::string bytes = RandomMarkup(random, 1 + round % 40);
            auto decoder = DecoderFor(name);
            EXPECT_EQ(MaxNestingRiseOfBytes(bytes, *decoder),
                      MaxNestingRise(WholeDecode(name, bytes)))
                << name << ": " << bytes;
        }
    }
}

// The rest after a point is found by its '>': the point must follow one.
TEST(AnsiTextInPieces, RiseAfterAClose) {
    const std::string bytes = "<r><t>\xB0]</t><a><b></b></a></r>";
    AnsiTextInPieces text(bytes, CodePage{"windows-936"}, DecoderFor("windows-936"), 4);
    text.Whole();
    const std::size_t afterT = text.decoded().find(u"</t>") + 4;
    EXPECT_EQ(text.RiseAfter(afterT), std::optional<std::size_t>(2));
    EXPECT_EQ(text.RiseAfter(afterT - 1), std::nullopt);
    EXPECT_EQ(text.RiseAfter(0), std::nullopt);
    EXPECT_EQ(text.RiseAfter(3), std::optional<std::size_t>(2));
}

}  // namespace
}  // namespace emrclient
